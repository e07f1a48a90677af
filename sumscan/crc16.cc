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

// Folds the whole 16-byte blocks left between data and end into x, then
// chains the last 0..15 bytes on with the table kernel.
__attribute__((target("pclmul,sse4.1"))) inline std::uint16_t FinishBlocks(__m128i x, const std::uint8_t* data,
                                                                         const std::uint8_t* end) {
  const __m128i one = Constants(kFold[1]);
  for (; static_cast<std::size_t>(end - data) >= kBlock; data += kBlock) {
    x = _mm_xor_si128(Fold(x, one), LoadBlock(data));
  }
  return Crc16Table(Reduce(x), data, static_cast<std::size_t>(end - data));
}

// The register enters as the message's first 16 bits.
__attribute__((target("pclmul,sse4.1"))) inline __m128i InitialBits(std::uint16_t crc) {
  return _mm_slli_si128(_mm_cvtsi32_si128(crc), 14);
}

}  // namespace

__attribute__((target("pclmul,sse4.1"))) std::uint16_t Crc16Clmul(std::uint16_t crc, const std::uint8_t* data,
                                                                   std::size_t size) {
  if (size < kBlock) return Crc16Table(crc, data, size);
  const std::uint8_t* const end = data + size;
  if (size < kStride) return FinishBlocks(_mm_xor_si128(LoadBlock(data), InitialBits(crc)), data + kBlock, end);
  __m128i lane[kLanes];
  for (std::size_t j = 0; j < kLanes; ++j) lane[j] = LoadBlock(data + j * kBlock);
  lane[0] = _mm_xor_si128(lane[0], InitialBits(crc));
  data += kStride;
  const __m128i step = Constants(kFold[kLanes]);
  for (; static_cast<std::size_t>(end - data) >= kStride; data += kStride) {
    for (std::size_t j = 0; j < kLanes; ++j) lane[j] = _mm_xor_si128(Fold(lane[j], step), LoadBlock(data + j * kBlock));
  }
  // Lane j lies 7 - j blocks before the last one.
  __m128i x = lane[kLanes - 1];
  for (std::size_t j = 0; j + 1 < kLanes; ++j) x = _mm_xor_si128(x, Fold(lane[j], Constants(kFold[kLanes - 1 - j])));
  return FinishBlocks(x, data, end);
}

bool Crc16ClmulSupported() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
}

#endif  // SUMSCAN_HAVE_CRC16_CLMUL

#if SUMSCAN_HAVE_CRC16_VPCLMUL

// The same folding with four blocks to a 512-bit register: one instruction
// folds four blocks, each over the same distance.
namespace {

constexpr std::size_t kWide = 4 * kBlock;       // one register of blocks
constexpr std::size_t kWideLanes = 4;           // independent registers in the main loop
constexpr std::size_t kWideStride = kWideLanes * kWide;

// kWideFold[n]: a fold over 4n blocks, n = 1..4; kWideFold[4] steps the main loop.
constexpr std::array<FoldConstants, kWideLanes + 1> MakeWideFolds() {
  std::array<FoldConstants, kWideLanes + 1> folds{};
  for (unsigned n = 1; n <= kWideLanes; ++n) folds[n] = FoldOver(n * 4 * 128);
  return folds;
}
constexpr auto kWideFold = MakeWideFolds();

// The same 128 bits in all four lanes. (Built with set, not broadcast: GCC 12's
// broadcast and extract intrinsics raise a false uninitialized warning.)
__attribute__((target("pclmul,avx512f,avx512bw,vpclmulqdq"))) inline __m512i AllLanes(std::uint64_t high,
                                                                                      std::uint64_t low) {
  const auto h = static_cast<long long>(high);
  const auto l = static_cast<long long>(low);
  return _mm512_set_epi64(h, l, h, l, h, l, h, l);
}

__attribute__((target("pclmul,avx512f,avx512bw,vpclmulqdq"))) inline __m512i WideConstants(FoldConstants k) {
  return AllLanes(k.high, k.low);
}

// 64 bytes at p, each 16-byte block byte-reversed as in LoadBlock.
__attribute__((target("pclmul,avx512f,avx512bw,vpclmulqdq"))) inline __m512i LoadWide(const std::uint8_t* p) {
  const __m512i reverse = AllLanes(0x0001'0203'0405'0607, 0x0809'0A0B'0C0D'0E0F);
  return _mm512_shuffle_epi8(_mm512_loadu_si512(p), reverse);
}

// Block i of x; the zero-masked form for the same reason as above.
template <int i>
__attribute__((target("pclmul,avx512f,avx512bw,vpclmulqdq"))) inline __m128i BlockOf(__m512i x) {
  return _mm512_maskz_extracti32x4_epi32(0xF, x, i);
}

// Fold(x, k) in each of the four lanes, XORed into y.
__attribute__((target("pclmul,avx512f,avx512bw,vpclmulqdq"))) inline __m512i FoldWideInto(__m512i x, __m512i k,
                                                                                          __m512i y) {
  constexpr int kXor3 = 0x96;  // the truth table of a ^ b ^ c
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x11), _mm512_clmulepi64_epi128(x, k, 0x00), y,
                                   kXor3);
}

}  // namespace

__attribute__((target("pclmul,avx512f,avx512bw,vpclmulqdq"))) std::uint16_t Crc16Vpclmul(std::uint16_t crc,
                                                                                         const std::uint8_t* data,
                                                                                         std::size_t size) {
  if (size < kWideStride) return Crc16Clmul(crc, data, size);
  const std::uint8_t* const end = data + size;
  __m512i lane[kWideLanes];
  for (std::size_t j = 0; j < kWideLanes; ++j) lane[j] = LoadWide(data + j * kWide);
  lane[0] = _mm512_xor_si512(lane[0], _mm512_inserti32x4(_mm512_setzero_si512(), InitialBits(crc), 0));
  data += kWideStride;
  const __m512i step = WideConstants(kWideFold[kWideLanes]);
  for (; static_cast<std::size_t>(end - data) >= kWideStride; data += kWideStride) {
    for (std::size_t j = 0; j < kWideLanes; ++j) lane[j] = FoldWideInto(lane[j], step, LoadWide(data + j * kWide));
  }
  // Register j lies 3 - j registers before the last one.
  __m512i x = lane[kWideLanes - 1];
  for (std::size_t j = 0; j + 1 < kWideLanes; ++j) {
    x = FoldWideInto(lane[j], WideConstants(kWideFold[kWideLanes - 1 - j]), x);
  }
  const __m512i one = WideConstants(kWideFold[1]);
  for (; static_cast<std::size_t>(end - data) >= kWide; data += kWide) x = FoldWideInto(x, one, LoadWide(data));
  // Block i of the register lies 3 - i blocks before its last one.
  __m128i last = BlockOf<3>(x);
  last = _mm_xor_si128(last, Fold(BlockOf<2>(x), Constants(kFold[1])));
  last = _mm_xor_si128(last, Fold(BlockOf<1>(x), Constants(kFold[2])));
  last = _mm_xor_si128(last, Fold(BlockOf<0>(x), Constants(kFold[3])));
  return FinishBlocks(last, data, end);
}

bool Crc16VpclmulSupported() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_PCLMUL) == 0) return false;
  // The OS must save the SSE, AVX and AVX-512 register state (XCR0 bits 1,
  // 2, 5, 6 and 7) or the registers are lost at a task switch.
  unsigned xcr0 = 0, xcr0High = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
  if ((xcr0 & 0xE6) != 0xE6) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & bit_AVX512F) != 0 && (ebx & bit_AVX512BW) != 0 && (ecx & bit_VPCLMULQDQ) != 0;
}

#endif  // SUMSCAN_HAVE_CRC16_VPCLMUL

namespace {

Crc16Function* Choose() {
#if SUMSCAN_HAVE_CRC16_VPCLMUL
  if (Crc16VpclmulSupported()) return Crc16Vpclmul;
#endif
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

const char* Crc16KernelName() {
#if SUMSCAN_HAVE_CRC16_VPCLMUL
  if (Chosen() == Crc16Vpclmul) return "vpclmul";
#endif
#if SUMSCAN_HAVE_CRC16_CLMUL
  if (Chosen() == Crc16Clmul) return "clmul";
#endif
  return "table";
}
