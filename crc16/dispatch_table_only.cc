// The build with no registry has no choice to make: no atomic, and no
// thread to guard against.
#include "crc16/crc16.h"
#include "crc16/kernels.h"

std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  return Crc16Table(crc, data, size);
}

const char* Crc16KernelName() { return "table"; }
