#include "sumscan/crc16.h"

#include <array>

#if SUMSCAN_HAVE_CRC16_CLMUL
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

// kTables[k][b]: the CRC of byte b followed by k zero bytes, from 0; so
// kTables[k] carries a byte k positions before the end of an 8-byte word.
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables tables{};
  const std::uint8_t zero = 0;
  for (std::size_t b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    tables[0][b] = Crc16Bitwise(0, &byte, 1);
    for (std::size_t k = 1; k < tables.size(); ++k) tables[k][b] = Crc16Bitwise(tables[k - 1][b], &zero, 1);
  }
  return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint16_t Crc16Table(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  const auto& t = kTables;
  for (; size >= 8; data += 8, size -= 8) {
    // The register goes into the word's first two bytes; each byte then
    // contributes its own table entry, independently of the others.
    crc = static_cast<std::uint16_t>(t[7][(crc >> 8) ^ data[0]] ^ t[6][(crc & 0xFF) ^ data[1]] ^ t[5][data[2]] ^
                                     t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
  }
  for (; size > 0; ++data, --size) crc = static_cast<std::uint16_t>((crc << 8) ^ t[0][(crc >> 8) ^ *data]);
  return crc;
}

#if SUMSCAN_HAVE_CRC16_CLMUL

// The folding kernel. The data is read in 16-byte blocks, each byte-reversed
// so that its first byte is the top of a 128-bit polynomial, as the CRC's
// bit order asks. The message so far is kept as a 128-bit remainder X that
// is congruent to it modulo P; appending d bits more is X * x^d, which is
// folded back to 128 bits as X_hi * (x^(d+64) mod P) + X_lo * (x^d mod P),
// two carry-less products of under 80 bits each.
namespace {

constexpr std::uint32_t kPoly = 0x11021;  // P = x^16 + x^12 + x^5 + 1

// x^k mod P, a polynomial of degree below 16.
constexpr std::uint64_t XPowModP(unsigned k) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < k; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= kPoly;
  }
  return r;
}

// The Barrett constant floor(x^64 / P), of degree 48, by long division.
constexpr std::uint64_t BarrettMu() {
  std::uint64_t quotient = 0;
  std::uint32_t r = 0;
  for (int i = 64; i >= 0; --i) {
    r = (r << 1) | (i == 64 ? 1U : 0U);
    if (r & 0x10000) {
      r ^= kPoly;
      quotient |= std::uint64_t{1} << i;
    }
  }
  return quotient;
}

constexpr std::size_t kBlock = 16;
constexpr std::size_t kLanes = 8;  // independent remainders in the main loop
constexpr std::size_t kStride = kBlock * kLanes;

// {x^(d+64) mod P, x^d mod P} for a fold over d bits.
struct FoldConstants {
  std::uint64_t high;
  std::uint64_t low;
};

constexpr FoldConstants FoldOver(unsigned bits) { return {XPowModP(bits + 64), XPowModP(bits)}; }

// kFold[n]: a fold over n blocks, n = 1..8; kFold[8] steps the main loop.
constexpr std::array<FoldConstants, kLanes + 1> MakeFolds() {
  std::array<FoldConstants, kLanes + 1> folds{};
  for (unsigned n = 1; n <= kLanes; ++n) folds[n] = FoldOver(n * 128);
  return folds;
}
constexpr auto kFold = MakeFolds();

// The final reduction of X to the CRC, X * x^16 mod P: two folds shrink X to
// a W below 2^48 with the same remainder, and Barrett's method then divides
// W * x^16 by P with one product by floor(x^64 / P).
constexpr std::uint64_t kX72 = XPowModP(72);  // X = H * x^72 + L, H below 2^56
constexpr std::uint64_t kX48 = XPowModP(48);  // then H * x^48 + L, H below 2^24
constexpr std::uint64_t kMu = BarrettMu();

__attribute__((target("pclmul,sse4.1"))) inline __m128i Constants(FoldConstants k) {
  return _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
}

// 16 bytes at p, byte-reversed: p[0] becomes bits 120..127.
__attribute__((target("pclmul,sse4.1"))) inline __m128i LoadBlock(const std::uint8_t* p) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// x * x^d mod P reduced to 128 bits, for k = Constants(FoldOver(d)).
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

__attribute__((target("pclmul,sse4.1"))) std::uint16_t Reduce(__m128i x) {
  const __m128i low72 = _mm_set_epi64x(0xFF, -1);
  const __m128i low48 = _mm_set_epi64x(0, 0xFFFF'FFFF'FFFF);
  const __m128i k = _mm_set_epi64x(static_cast<long long>(kMu), static_cast<long long>(kX72));
  const __m128i k2 = _mm_set_epi64x(static_cast<long long>(kPoly), static_cast<long long>(kX48));
  // The high 56 bits, times x^72 mod P, below 2^71.
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_srli_si128(x, 9), k, 0x00), _mm_and_si128(x, low72));
  // The high 24 bits, times x^48 mod P, below 2^39.
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_srli_si128(x, 6), k2, 0x00), _mm_and_si128(x, low48));
  // q = floor(W * x^16 / P) = floor(W * mu / x^48); the CRC is then the low
  // 16 bits of W * x^16 + q * P, and those of W * x^16 are all zero.
  const __m128i q = _mm_srli_si128(_mm_clmulepi64_si128(x, k, 0x10), 6);
  return static_cast<std::uint16_t>(_mm_extract_epi16(_mm_clmulepi64_si128(q, k2, 0x10), 0));
}

}  // namespace

__attribute__((target("pclmul,sse4.1"))) std::uint16_t Crc16Clmul(std::uint16_t crc, const std::uint8_t* data,
                                                                   std::size_t size) {
  if (size < kBlock) return Crc16Table(crc, data, size);
  const std::uint8_t* const end = data + size;
  // The register enters as the message's first 16 bits.
  const __m128i initial = _mm_slli_si128(_mm_cvtsi32_si128(crc), 14);
  __m128i x;
  if (size >= kStride) {
    __m128i lane[kLanes];
    for (std::size_t j = 0; j < kLanes; ++j) lane[j] = LoadBlock(data + j * kBlock);
    lane[0] = _mm_xor_si128(lane[0], initial);
    data += kStride;
    const __m128i step = Constants(kFold[kLanes]);
    for (; static_cast<std::size_t>(end - data) >= kStride; data += kStride) {
      for (std::size_t j = 0; j < kLanes; ++j) lane[j] = _mm_xor_si128(Fold(lane[j], step), LoadBlock(data + j * kBlock));
    }
    // Lane j lies 7 - j blocks before the last one.
    x = lane[kLanes - 1];
    for (std::size_t j = 0; j + 1 < kLanes; ++j) x = _mm_xor_si128(x, Fold(lane[j], Constants(kFold[kLanes - 1 - j])));
  } else {
    x = _mm_xor_si128(LoadBlock(data), initial);
    data += kBlock;
  }
  const __m128i one = Constants(kFold[1]);
  for (; static_cast<std::size_t>(end - data) >= kBlock; data += kBlock) x = _mm_xor_si128(Fold(x, one), LoadBlock(data));
  // Fewer than 16 bytes are left: the table kernel chains on from here.
  return Crc16Table(Reduce(x), data, static_cast<std::size_t>(end - data));
}

bool Crc16ClmulSupported() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
}

#endif  // SUMSCAN_HAVE_CRC16_CLMUL

namespace {

Crc16Function* Choose() {
#if SUMSCAN_HAVE_CRC16_CLMUL
  if (Crc16ClmulSupported()) return Crc16Clmul;
#endif
  return Crc16Table;
}

Crc16Function* Chosen() {
  static Crc16Function* const chosen = Choose();
  return chosen;
}

}  // namespace

std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size) { return Chosen()(crc, data, size); }

const char* Crc16KernelName() { return Chosen() == Crc16Table ? "table" : "clmul"; }
