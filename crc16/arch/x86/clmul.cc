/*
 * Instantiates the folding template with SseOps, so each vector holds one 128-bit block.
 */
#include "crc16/arch/x86/sse_ops.h"
#include "crc16/arch/x86/x86_kernels.h"

std::uint16_t Crc16Clmul(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  return crc16fold::Crc16Fold<crc16fold::SseOps>(crc, data, size);
}
