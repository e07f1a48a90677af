// CRC-16/XMODEM: width 16, polynomial 0x1021, initial value 0, not
// reflected, no final XOR; "123456789" gives 0x31C3.
//
// Every function here has the same chained contract: an initial value of 0
// is the CRC of nothing, and feeding a buffer in chunks of any size, each
// call taking the previous result, gives the CRC of the whole. Any address
// and any size are accepted; data may be null when size is 0.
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

// Slicing by eight: eight table look-ups per eight bytes. Runs on every CPU.
std::uint16_t Crc16Table(std::uint16_t crc, const std::uint8_t* data, std::size_t size);

#if defined(__x86_64__)
#define SUMSCAN_HAVE_CRC16_CLMUL 1
// Carry-less multiplication folding, 128 bytes per step. Needs PCLMULQDQ and
// SSE4.1: call it only where Crc16ClmulSupported() says so.
std::uint16_t Crc16Clmul(std::uint16_t crc, const std::uint8_t* data, std::size_t size);
// Whether this CPU has the instructions, as cpuid reports them.
bool Crc16ClmulSupported();

// Not on Windows: there GCC keeps the stack 16-byte aligned only, and may
// spill 64-byte registers with aligned stores.
#if !defined(_WIN32)
#define SUMSCAN_HAVE_CRC16_VPCLMUL 1
// The same folding on 512-bit registers, 256 bytes per step. Needs
// VPCLMULQDQ, AVX-512F and AVX-512BW with an OS that saves their state:
// call it only where Crc16VpclmulSupported() says so.
std::uint16_t Crc16Vpclmul(std::uint16_t crc, const std::uint8_t* data, std::size_t size);
bool Crc16VpclmulSupported();
#endif
#endif

// The fastest kernel this CPU runs, chosen once, at the first call.
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size);
// Which kernel Crc16 uses: "table", "clmul" or "vpclmul".
const char* Crc16KernelName();
