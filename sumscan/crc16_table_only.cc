// Crc16 in a build with the table kernel alone and no registry (DOS): no
// choice to make, so no atomic and no thread to guard against.
#include "sumscan/crc16.h"

std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  return Crc16Table(crc, data, size);
}

const char* Crc16KernelName() { return "table"; }
