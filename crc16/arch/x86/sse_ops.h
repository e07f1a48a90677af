// The folding template's vector ops on one 128-bit block (PCLMULQDQ and
// SSE4.1). Every x86 kernel uses them, the wider ones for their last blocks
// and the final reduction; each compiles its own copy with its own flags.
#pragma once

#include <immintrin.h>

#include "crc16/fold.h"

namespace {
namespace crc16fold {

struct SseOps {
  using Vector = __m128i;
  using Narrow = SseOps;
  static constexpr std::size_t kBlocks = 1;
  static constexpr std::size_t kLanes = 8;

  static Vector Load(const std::uint8_t* p) {
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
  }
  static Vector Broadcast(Halves k) {
    return _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
  }
  static Vector FoldInto(Vector x, Vector k, Vector y) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), y);
  }
  static Vector Initial(std::uint16_t crc) { return _mm_slli_si128(_mm_cvtsi32_si128(crc), 14); }
  static Vector Xor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
  static void Split(Vector x, Vector (&blocks)[1]) { blocks[0] = x; }

  static Vector MultiplyLow(Vector a, Vector b) { return _mm_clmulepi64_si128(a, b, 0x00); }
  template <int n>
  static Vector ShiftRight(Vector x) {
    return _mm_srli_si128(x, n);
  }
  static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static std::uint16_t Low16(Vector x) { return static_cast<std::uint16_t>(_mm_extract_epi16(x, 0)); }
};

}  // namespace crc16fold
}  // namespace
