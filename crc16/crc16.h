// CRC-16/XMODEM: width 16, polynomial 0x1021, initial value 0, not
// reflected, no final XOR; "123456789" gives 0x31C3.
//
// Every function here has the same chained contract: an initial value of 0
// is the CRC of nothing, and feeding a buffer in chunks of any size, each
// call taking the previous result, gives the CRC of the whole. Any address
// and any size are accepted; data may be null when size is 0.
//
// Freestanding, as the DOS build includes it too; the registry of kernels
// is in registry.h.
#pragma once

#include <cstddef>
#include <cstdint>

// The reference definition: eight shift-and-XOR bit steps per byte. Every
// faster form is derived from it and tested against it. Defined here so that
// the table kernel can build its tables from it at compile time.
constexpr std::uint16_t Crc16Bitwise(std::uint16_t Result, const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    // XOR the byte into the high byte of the register...
    const auto tmpWord = static_cast<std::uint16_t>(((Result >> 8) ^ data[i]) << 8);
    Result = static_cast<std::uint16_t>(tmpWord + (Result & 0x00FF));
    // ...then shift it out bit by bit, folding in the polynomial.
    for (std::uint8_t bitCnt = 8; bitCnt != 0; --bitCnt) {
      Result = static_cast<std::uint16_t>((Result & 0x8000) ? (Result << 1) ^ 0x1021 : Result << 1);
    }
  }
  return Result;
}

using Crc16Function = std::uint16_t(std::uint16_t crc, const std::uint8_t* data, std::size_t size);

// The first dispatchable kernel of the registry (registry.h), chosen at the
// first call, or the table kernel where the build has no registry. Safe to
// call from several threads at once.
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size);
// The name of the kernel Crc16 uses.
const char* Crc16KernelName();
