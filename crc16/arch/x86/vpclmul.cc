#include "crc16/arch/x86/sse_ops.h"
#include "crc16/arch/x86/x86_kernels.h"

namespace {
namespace crc16fold {

struct Avx512Ops {
  using Vector = __m512i;
  using Narrow = SseOps;
  static constexpr std::size_t kBlocks = 4;
  static constexpr std::size_t kLanes = 4;

  // The same 128 bits in all four blocks. (Built with set, not broadcast:
  // GCC 12's broadcast intrinsics raise a false uninitialized warning.)
  static Vector AllBlocks(std::uint64_t high, std::uint64_t low) {
    const auto h = static_cast<long long>(high);
    const auto l = static_cast<long long>(low);
    return _mm512_set_epi64(h, l, h, l, h, l, h, l);
  }
  static Vector Load(const std::uint8_t* p) {
    const __m512i reverse = AllBlocks(0x0001'0203'0405'0607, 0x0809'0A0B'0C0D'0E0F);
    return _mm512_shuffle_epi8(_mm512_loadu_si512(p), reverse);
  }
  static Vector Broadcast(Halves k) { return AllBlocks(k.high, k.low); }
  static Vector FoldInto(Vector x, Vector k, Vector y) {
    constexpr int kXor3 = 0x96;  // the truth table of a ^ b ^ c
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x11), _mm512_clmulepi64_epi128(x, k, 0x00), y,
                                     kXor3);
  }
  static Vector Initial(std::uint16_t crc) {
    return _mm512_set_epi64(0, 0, 0, 0, 0, 0, static_cast<long long>(std::uint64_t{crc} << 48), 0);
  }
  static Vector Xor(Vector a, Vector b) { return _mm512_xor_si512(a, b); }
  // The zero-masked extract, for the same GCC 12 warning as above.
  static void Split(Vector x, __m128i (&blocks)[4]) {
    blocks[0] = _mm512_maskz_extracti32x4_epi32(0xF, x, 0);
    blocks[1] = _mm512_maskz_extracti32x4_epi32(0xF, x, 1);
    blocks[2] = _mm512_maskz_extracti32x4_epi32(0xF, x, 2);
    blocks[3] = _mm512_maskz_extracti32x4_epi32(0xF, x, 3);
  }
};

}  // namespace crc16fold
}  // namespace

std::uint16_t Crc16Vpclmul(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  return crc16fold::Crc16Fold<crc16fold::Avx512Ops>(crc, data, size);
}
