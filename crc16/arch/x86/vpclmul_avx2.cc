/*
 * Runs the folding template on 256-bit registers, each holding two 128-bit blocks of the message.
 * Loading and folding work on both blocks side by side, and no bits cross between them. Split
 * hands the blocks over as the 128-bit vectors that SseOps, named as Narrow, works on.
 */
#include "crc16/arch/x86/sse_ops.h"
#include "crc16/arch/x86/x86_kernels.h"

namespace {
namespace crc16fold {

struct Avx2Ops {
  using Vector = __m256i;
  using Narrow = SseOps;
  static constexpr std::size_t kBlocks = 2;
  static constexpr std::size_t kLanes = 4;

  static Vector Load(const std::uint8_t* p) {
    // _mm256_shuffle_epi8 works within each 128-bit half: one block each.
    const __m256i reverse = _mm256_set_epi64x(0x0001'0203'0405'0607, 0x0809'0A0B'0C0D'0E0F, 0x0001'0203'0405'0607,
                                              0x0809'0A0B'0C0D'0E0F);
    return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), reverse);
  }
  static Vector Broadcast(Halves k) {
    const auto high = static_cast<long long>(k.high);
    const auto low = static_cast<long long>(k.low);
    return _mm256_set_epi64x(high, low, high, low);
  }
  static Vector FoldInto(Vector x, Vector k, Vector y) {
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x11), _mm256_clmulepi64_epi128(x, k, 0x00)),
                            y);
  }
  // The arguments run from the highest quadword down, so the CRC lands in the top 16 bits of the
  // low block, where Load puts the first two message bytes.
  static Vector Initial(std::uint16_t crc) {
    return _mm256_set_epi64x(0, 0, static_cast<long long>(std::uint64_t{crc} << 48), 0);
  }
  static Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
  // Keeps message order: blocks[0] is the low half, loaded from the lower address.
  static void Split(Vector x, __m128i (&blocks)[2]) {
    blocks[0] = _mm256_castsi256_si128(x);
    blocks[1] = _mm256_extracti128_si256(x, 1);
  }
};

}  // namespace crc16fold
}  // namespace

std::uint16_t Crc16VpclmulAvx2(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  return crc16fold::Crc16Fold<crc16fold::Avx2Ops>(crc, data, size);
}
