#include "sumscan/crc16.h"

std::uint16_t Crc16Bitwise(std::uint16_t Result, const std::uint8_t* data, std::size_t size) {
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

std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  return Crc16Bitwise(crc, data, size);
}
