// What the library's own sources share: the table kernel, which the folding
// kernels finish their tails with, and the dispatch's filter. Not for the
// library's users, who call crc16.h and registry.h.
#pragma once

#include "crc16/crc16.h"

// Slicing by eight: eight table look-ups per eight bytes, its tables derived
// from Crc16Bitwise at compile time. Runs on every CPU; freestanding, as it
// is the DOS build's only kernel.
std::uint16_t Crc16Table(std::uint16_t crc, const std::uint8_t* data, std::size_t size);

struct Crc16Kernel;

// Whether the dispatch may take this kernel: the CPU runs it, and the build
// does not pass over it. A benchmark build may pass over kernels by name
// (CMake's CRC16_DISPATCH_SKIPS), so that one machine also gives the figures
// of CPUs without them.
bool Crc16Dispatchable(const Crc16Kernel& kernel);
