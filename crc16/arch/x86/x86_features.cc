#include <cpuid.h>

#include "crc16/arch/x86/x86_kernels.h"

namespace {

struct Cpuid {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

Cpuid Leaf1() {
  Cpuid r;
  if (__get_cpuid(1, &r.eax, &r.ebx, &r.ecx, &r.edx) == 0) return {};
  return r;
}

Cpuid Leaf7() {
  Cpuid r;
  if (__get_cpuid_count(7, 0, &r.eax, &r.ebx, &r.ecx, &r.edx) == 0) return {};
  return r;
}

bool HasClmul(const Cpuid& leaf1) {
  constexpr unsigned kNeeded = bit_PCLMUL | bit_SSSE3 | bit_SSE4_1;
  return (leaf1.ecx & kNeeded) == kNeeded;
}

// The register state the operating system saves at a task switch, as XCR0
// bits: without them the registers would be lost. Read only where the OS
// has set CPUID.1:ECX.OSXSAVE, or xgetbv faults.
constexpr unsigned kXcr0Ymm = 0x06;   // bits 1, 2: SSE and AVX state
constexpr unsigned kXcr0Zmm = 0xE6;   // and bits 5, 6, 7: opmask and the AVX-512 registers

bool OsSaves(const Cpuid& leaf1, unsigned state) {
  if ((leaf1.ecx & bit_OSXSAVE) == 0) return false;
  unsigned xcr0 = 0, xcr0High = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
  return (xcr0 & state) == state;
}

bool HasAvx2Clmul(const Cpuid& leaf1, const Cpuid& leaf7) {
  return HasClmul(leaf1) && (leaf1.ecx & bit_AVX) != 0 && (leaf7.ebx & bit_AVX2) != 0 &&
         (leaf7.ecx & bit_VPCLMULQDQ) != 0 && OsSaves(leaf1, kXcr0Ymm);
}

}  // namespace

bool Crc16ClmulSupported() { return HasClmul(Leaf1()); }

bool Crc16VpclmulAvx2Supported() { return HasAvx2Clmul(Leaf1(), Leaf7()); }

bool Crc16VpclmulSupported() {
  const Cpuid leaf1 = Leaf1();
  const Cpuid leaf7 = Leaf7();
  constexpr unsigned kAvx512 = bit_AVX512F | bit_AVX512BW;
  return HasAvx2Clmul(leaf1, leaf7) && (leaf7.ebx & kAvx512) == kAvx512 && OsSaves(leaf1, kXcr0Zmm);
}
