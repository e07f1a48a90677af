// The aarch64 CRC-16 folding kernel and the probe that says whether this CPU
// runs it. The kernel is built only with the flags of its own translation
// unit (the ARMv8 Crypto Extensions); the probe is built for any aarch64.
#pragma once

#include <cstddef>
#include <cstdint>

// 128-bit NEON registers with PMULL (vmull_p64), eight lanes.
std::uint16_t Crc16Pmull(std::uint16_t crc, const std::uint8_t* data, std::size_t size);
// Whether the kernel reports PMULL in the auxiliary vector (AT_HWCAP).
bool Crc16PmullSupported();
