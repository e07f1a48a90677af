// The registry of the CRC-16 kernels in a hosted build, for the dispatch and
// for the tests, benchmarks and fuzzers that hold each kernel against the
// reference. A build with the table kernel alone (DOS) has no registry.
#pragma once

#include <span>

#include "sumscan/crc16.h"

// A kernel compiled into this build. Its function may be called only where
// supported() says the CPU and the operating system run its instructions.
struct Crc16Kernel {
  const char* name;  // "vpclmul", "vpclmul-avx2", "clmul", "pmull" or "table"
  Crc16Function* function;
  bool (*supported)();
};

// Every kernel of this build, fastest first. The last is the table kernel,
// supported everywhere.
std::span<const Crc16Kernel> Crc16Kernels();

// Whether the dispatch may take this kernel: the CPU runs it, and the build
// does not pass over it. A benchmark build may pass over kernels by name
// (CMake's CRC16_DISPATCH_SKIPS), so that one machine also gives the figures
// of CPUs without them.
bool Crc16Dispatchable(const Crc16Kernel& kernel);
