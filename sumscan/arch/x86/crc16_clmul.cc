// The 128-bit folding kernel; this file alone is built with -mpclmul -msse4.1.
#include "sumscan/arch/x86/crc16_sse_ops.h"
#include "sumscan/arch/x86/crc16_x86.h"

std::uint16_t Crc16Clmul(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  return crc16fold::Crc16Fold<crc16fold::SseOps>(crc, data, size);
}
