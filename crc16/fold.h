// The carry-less multiplication folding kernel, written once for any vector
// width. A kernel's translation unit defines a "vector ops" type for its
// instruction set and instantiates Crc16Fold with it.
//
// The data is read in 16-byte blocks, each taken as a 128-bit polynomial
// whose top bit is the block's first bit, as the CRC's bit order asks. The
// message so far is kept as a 128-bit remainder X congruent to it modulo P;
// appending d bits more is X * x^d, folded back to 128 bits as
// X_hi * (x^(d+64) mod P) + X_lo * (x^d mod P): two carry-less products of
// under 80 bits each. A register holds one or more blocks, each folded over
// the same distance; several registers ("lanes") fold side by side so that
// the multiplier's latency is hidden, and are folded into one at the end.
//
// A vector ops type Ops provides, all static:
//   Vector                    a register of kBlocks 128-bit blocks
//   kBlocks, kLanes           blocks per register (1, 2, 4); registers in the main loop
//   Narrow                    the ops of one block (kBlocks 1); Ops itself when kBlocks is 1
//   Load(p)                   kBlocks * 16 bytes at p, any alignment; block i from p + 16 i,
//                             its byte 0 in bits 120..127
//   Broadcast(k)              k.high in bits 64..127 and k.low in bits 0..63 of every block
//   FoldInto(x, k, y)         per block: x_hi * k_hi + x_lo * k_lo + y (carry-less)
//   Initial(crc)              crc in bits 112..127 of block 0, zero elsewhere
//   Xor(a, b)
//   Split(x, blocks)          blocks[i] = block i of x, as Narrow::Vector
// and a Narrow additionally, for the final reduction:
//   MultiplyLow(a, b)         the carry-less product of the low 64-bit halves
//   ShiftRight<n>(x)          x divided by x^(8n), n whole bytes
//   And(a, b), Low16(x)       bitwise and; bits 0..15
//
// Everything here sits in an unnamed namespace on purpose: each kernel's
// translation unit is compiled with its own instruction-set flags, so each
// must keep its own private copy. A shared inline copy built with AVX-512
// flags could be picked by the linker for code that runs on any CPU.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crc16/kernels.h"

namespace {
namespace crc16fold {

constexpr std::uint32_t kPoly = 0x11021;  // P = x^16 + x^12 + x^5 + 1

// x^k mod P, a polynomial of degree below 16.
consteval std::uint64_t XPowModP(unsigned k) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < k; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= kPoly;
  }
  return r;
}

// The Barrett constant floor(x^64 / P), of degree 48, by long division.
consteval std::uint64_t BarrettMu() {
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

constexpr std::size_t kBlock = 16;  // bytes of one 128-bit block

// A 128-bit block as two 64-bit halves. As fold constants, {x^(d+64) mod P,
// x^d mod P}: the pair that folds a block over d bits.
struct Halves {
  std::uint64_t high;
  std::uint64_t low;
};

// over[n], n = 1..kCount: the fold over n steps of `bits` bits each, that
// is {x^(n bits + 64) mod P, x^(n bits) mod P}. over[0] is unused.
template <std::size_t kCount>
struct FoldTable {
  Halves over[kCount + 1];
};

template <std::size_t kCount, unsigned kBits>
consteval FoldTable<kCount> MakeFoldTable() {
  FoldTable<kCount> table{};
  for (unsigned n = 1; n <= kCount; ++n) table.over[n] = {XPowModP(n * kBits + 64), XPowModP(n * kBits)};
  return table;
}

template <std::size_t kCount, unsigned kBits>
constexpr FoldTable<kCount> kFolds = MakeFoldTable<kCount, kBits>();

// The final reduction of X to the CRC, X * x^16 mod P: two folds shrink X to
// a W below 2^48 with the same remainder, and Barrett's method then divides
// W * x^16 by P with one product by floor(x^64 / P).
constexpr std::uint64_t kX72 = XPowModP(72);  // X = H * x^72 + L, H below 2^56
constexpr std::uint64_t kX48 = XPowModP(48);  // then H * x^48 + L, H below 2^24
constexpr std::uint64_t kMu = BarrettMu();    // floor(x^64 / P)

template <class Narrow>
std::uint16_t Reduce(typename Narrow::Vector x) {
  const auto low72 = Narrow::Broadcast({0xFF, ~std::uint64_t{0}});
  const auto low48 = Narrow::Broadcast({0, 0xFFFF'FFFF'FFFF});
  // The high 56 bits, times x^72 mod P, below 2^71; with the low 72 bits,
  // below 2^72.
  x = Narrow::Xor(Narrow::MultiplyLow(Narrow::template ShiftRight<9>(x), Narrow::Broadcast({0, kX72})),
                  Narrow::And(x, low72));
  // The high 24 bits, times x^48 mod P, below 2^40; with the low 48 bits,
  // W below 2^48.
  x = Narrow::Xor(Narrow::MultiplyLow(Narrow::template ShiftRight<6>(x), Narrow::Broadcast({0, kX48})),
                  Narrow::And(x, low48));
  // q = floor(W * x^16 / P) = floor(W * mu / x^48); the CRC is then the low
  // 16 bits of W * x^16 + q * P, and those of W * x^16 are all zero.
  const auto q = Narrow::template ShiftRight<6>(Narrow::MultiplyLow(x, Narrow::Broadcast({0, kMu})));
  return Narrow::Low16(Narrow::MultiplyLow(q, Narrow::Broadcast({0, kPoly})));
}

template <class Ops>
std::uint16_t Crc16Fold(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  using Vector = typename Ops::Vector;
  using Narrow = typename Ops::Narrow;
  constexpr std::size_t kBlocks = Ops::kBlocks;
  constexpr std::size_t kLanes = Ops::kLanes;
  constexpr std::size_t kWidth = kBlock * kBlocks;   // bytes of one register
  constexpr std::size_t kStride = kWidth * kLanes;  // bytes of one main-loop step
  // Folds over whole registers, and over whole blocks within one.
  constexpr auto& kRegisterFolds = kFolds<kLanes, kBlocks * 128>;
  constexpr auto& kBlockFolds = kFolds<kBlocks, 128>;
  // The loops over lanes and blocks are unrolled whole (#pragma GCC unroll,
  // which clang honours too) so that the lanes stay in registers; GCC would
  // otherwise keep the array in memory and store to it at every step.
  static_assert(kLanes <= 16 && kBlocks <= 16, "more than the unroll pragmas unroll");

  // Too short for the lanes: narrower registers, and below one block the
  // table kernel.
  if constexpr (kBlocks > 1) {
    if (size < kStride) return Crc16Fold<Narrow>(crc, data, size);
  }
  if (size < kBlock) return Crc16Table(crc, data, size);

  const std::uint8_t* const end = data + size;
  Vector x;
  if (size < kStride) {
    // One block at a time (kBlocks is 1 here).
    x = Ops::Xor(Ops::Load(data), Ops::Initial(crc));
    data += kWidth;
  } else {
    Vector lane[kLanes];
#pragma GCC unroll 16
    for (std::size_t j = 0; j < kLanes; ++j) lane[j] = Ops::Load(data + j * kWidth);
    lane[0] = Ops::Xor(lane[0], Ops::Initial(crc));
    data += kStride;
    const Vector step = Ops::Broadcast(kRegisterFolds.over[kLanes]);
    for (; static_cast<std::size_t>(end - data) >= kStride; data += kStride) {
#pragma GCC unroll 16
      for (std::size_t j = 0; j < kLanes; ++j) lane[j] = Ops::FoldInto(lane[j], step, Ops::Load(data + j * kWidth));
    }
    // Lane j lies kLanes - 1 - j registers before the last one.
    x = lane[kLanes - 1];
#pragma GCC unroll 16
    for (std::size_t j = 0; j + 1 < kLanes; ++j) {
      x = Ops::FoldInto(lane[j], Ops::Broadcast(kRegisterFolds.over[kLanes - 1 - j]), x);
    }
  }
  const Vector one = Ops::Broadcast(kRegisterFolds.over[1]);
  for (; static_cast<std::size_t>(end - data) >= kWidth; data += kWidth) x = Ops::FoldInto(x, one, Ops::Load(data));

  // Block i of the register lies kBlocks - 1 - i blocks before its last one.
  typename Narrow::Vector blocks[kBlocks];
  Ops::Split(x, blocks);
  typename Narrow::Vector last = blocks[kBlocks - 1];
#pragma GCC unroll 16
  for (std::size_t i = 0; i + 1 < kBlocks; ++i) {
    last = Narrow::FoldInto(blocks[i], Narrow::Broadcast(kBlockFolds.over[kBlocks - 1 - i]), last);
  }
  // At most kBlocks - 1 whole blocks are left, then a tail of 0..15 bytes.
  const typename Narrow::Vector block = Narrow::Broadcast(kBlockFolds.over[1]);
  for (; static_cast<std::size_t>(end - data) >= kBlock; data += kBlock) {
    last = Narrow::FoldInto(last, block, Narrow::Load(data));
  }
  return Crc16Table(Reduce<Narrow>(last), data, static_cast<std::size_t>(end - data));
}

}  // namespace crc16fold
}  // namespace
