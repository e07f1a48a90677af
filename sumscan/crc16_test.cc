// The CRC-16 kernels held against the bitwise reference definition.
#include "sumscan/crc16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

const std::uint8_t* Bytes(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

TEST(Crc16Reference, CatalogueCheckValue) {
  EXPECT_EQ(Crc16Bitwise(0, Bytes("123456789"), 9), 0x31C3);
  EXPECT_EQ(Crc16Bitwise(0, nullptr, 0), 0x0000);
  // One byte worked by hand: 'A' = 0x41 shifted through the polynomial.
  EXPECT_EQ(Crc16Bitwise(0, Bytes("A"), 1), 0x58E5);
}

TEST(Crc16Reference, ChainsOverChunks) {
  const char* text = "123456789";
  // Both ends are included: split 0 gives an empty head and split 9 an empty tail, so an empty
  // chunk must hand back the CRC it was given.
  for (std::size_t split = 0; split <= 9; ++split) {
    SCOPED_TRACE(split);
    const std::uint16_t head = Crc16Bitwise(0, Bytes(text), split);
    EXPECT_EQ(Crc16Bitwise(head, Bytes(text) + split, 9 - split), 0x31C3);
  }
}

TEST(Crc16, AgreesWithReference) {
  // The fixed seed repeats the same bytes on every run, so a mismatch can be reproduced.
  std::mt19937 random(20261220);
  std::vector<std::uint8_t> data(100000);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  // 31 is three eight-byte table steps plus seven bytes; 4096 is sixteen whole 256-byte strides;
  // 100000 leaves 32 bytes after 781 strides of 128.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{4096}, data.size()}) {
    SCOPED_TRACE(size);
    // One run exercises only the kernel that Crc16 picks on this CPU.
    EXPECT_EQ(Crc16(0, data.data(), size), Crc16Bitwise(0, data.data(), size));
  }
}

}  // namespace
