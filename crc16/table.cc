#include "crc16/kernels.h"

namespace {

// t[k][b]: the CRC of byte b followed by k zero bytes, from 0; so t[k]
// carries a byte k positions before the end of an 8-byte word.
struct Tables {
  std::uint16_t t[8][256];
};

constexpr Tables MakeTables() {
  Tables tables{};
  const std::uint8_t zero = 0;
  for (std::size_t b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    tables.t[0][b] = Crc16Bitwise(0, &byte, 1);
    for (std::size_t k = 1; k < 8; ++k) tables.t[k][b] = Crc16Bitwise(tables.t[k - 1][b], &zero, 1);
  }
  return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint16_t Crc16Table(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  const auto& t = kTables.t;
  for (; size >= 8; data += 8, size -= 8) {
    // The register goes into the word's first two bytes; each byte then
    // contributes its own table entry, independently of the others.
    crc = static_cast<std::uint16_t>(t[7][(crc >> 8) ^ data[0]] ^ t[6][(crc & 0xFF) ^ data[1]] ^ t[5][data[2]] ^
                                     t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
  }
  for (; size > 0; ++data, --size) crc = static_cast<std::uint16_t>((crc << 8) ^ t[0][(crc >> 8) ^ *data]);
  return crc;
}
