// Little-endian aarch64 only: the lane order below is that of a
// little-endian load.
#include <arm_neon.h>

#include "crc16/arch/arm/arm_kernels.h"
#include "crc16/fold.h"

namespace {
namespace crc16fold {

struct NeonOps {
  using Vector = uint64x2_t;  // lane 1 holds bits 64..127
  using Narrow = NeonOps;
  static constexpr std::size_t kBlocks = 1;
  static constexpr std::size_t kLanes = 8;

  // The first byte in memory ends in bits 120..127 and the last in bits 0..7, the bit order a CRC
  // that is not reflected needs.
  static Vector Load(const std::uint8_t* p) {
    // All 16 bytes reversed: bytes within each half, then the halves.
    const uint8x16_t bytes = vrev64q_u8(vld1q_u8(p));
    // After the reversal within halves the bytes stand as 7..0, 15..8; extracting at 8 from the
    // register paired with itself swaps the halves to 15..8, 7..0.
    return vreinterpretq_u64_u8(vextq_u8(bytes, bytes, 8));
  }
  static Vector Broadcast(Halves k) { return vcombine_u64(vcreate_u64(k.low), vcreate_u64(k.high)); }
  static Vector MultiplyLow(Vector a, Vector b) {
    return vreinterpretq_u64_p128(vmull_p64(vgetq_lane_p64(vreinterpretq_p64_u64(a), 0),
                                            vgetq_lane_p64(vreinterpretq_p64_u64(b), 0)));
  }
  // Multiplies without carries, high half by high and low by low, so k holds a separate constant
  // for each half of x.
  static Vector FoldInto(Vector x, Vector k, Vector y) {
    const Vector high = vreinterpretq_u64_p128(vmull_high_p64(vreinterpretq_p64_u64(x), vreinterpretq_p64_u64(k)));
    return veorq_u64(veorq_u64(high, MultiplyLow(x, k)), y);
  }
  // Lines the CRC up with the first two bytes of a loaded block: 0x1234 makes lane 1
  // 0x1234000000000000 and leaves lane 0 zero.
  static Vector Initial(std::uint16_t crc) { return vcombine_u64(vcreate_u64(0), vcreate_u64(std::uint64_t{crc} << 48)); }
  static Vector Xor(Vector a, Vector b) { return veorq_u64(a, b); }
  static void Split(Vector x, Vector (&blocks)[1]) { blocks[0] = x; }

  template <int n>
  static Vector ShiftRight(Vector x) {
    // n counts bytes, not bits, and must be a constant from 0 to 15: n = 8 moves lane 1 into lane
    // 0 and clears lane 1.
    return vreinterpretq_u64_u8(vextq_u8(vreinterpretq_u8_u64(x), vdupq_n_u8(0), n));
  }
  static Vector And(Vector a, Vector b) { return vandq_u64(a, b); }
  static std::uint16_t Low16(Vector x) { return vgetq_lane_u16(vreinterpretq_u16_u64(x), 0); }
};

}  // namespace crc16fold
}  // namespace

std::uint16_t Crc16Pmull(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  return crc16fold::Crc16Fold<crc16fold::NeonOps>(crc, data, size);
}
