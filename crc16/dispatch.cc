// Nothing here may need the C++ runtime library at run time (sumscan links
// only the C library): the registry is constant-initialised and the choice
// is a plain atomic pointer, with no guarded function-local statics.
#include "crc16/registry.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string_view>

#include "crc16/kernels.h"

// CRC16_KERNELS_X86 and CRC16_KERNELS_ARM come from the build, which adds
// the matching sources under arch/.
#if defined(CRC16_KERNELS_X86)
#include "crc16/arch/x86/x86_kernels.h"
#elif defined(CRC16_KERNELS_ARM)
#include "crc16/arch/arm/arm_kernels.h"
#endif

namespace {

bool Everywhere() { return true; }

// Fastest first; the dispatch takes the first one this CPU runs.
constexpr Crc16Kernel kKernels[] = {
#if defined(CRC16_KERNELS_X86)
    {"vpclmul", Crc16Vpclmul, Crc16VpclmulSupported},
    {"vpclmul-avx2", Crc16VpclmulAvx2, Crc16VpclmulAvx2Supported},
    {"clmul", Crc16Clmul, Crc16ClmulSupported},
#elif defined(CRC16_KERNELS_ARM)
    {"pmull", Crc16Pmull, Crc16PmullSupported},
#endif
    {"table", Crc16Table, Everywhere},
};

// Null until the first call. Threads that race there all store the same
// entry, so relaxed order is enough.
std::atomic<const Crc16Kernel*> chosen{nullptr};

const Crc16Kernel& Chosen() {
  const Crc16Kernel* kernel = chosen.load(std::memory_order_relaxed);
  if (kernel == nullptr) {
    kernel = &kKernels[std::size(kKernels) - 1];
    for (const Crc16Kernel& k : kKernels) {
      if (Crc16Dispatchable(k)) {
        kernel = &k;
        break;
      }
    }
    chosen.store(kernel, std::memory_order_relaxed);
  }
  return *kernel;
}

}  // namespace

std::span<const Crc16Kernel> Crc16Kernels() { return kKernels; }

bool Crc16Dispatchable(const Crc16Kernel& kernel) {
  // CRC16_DISPATCH_SKIPS: kernel names separated by commas.
#if defined(CRC16_DISPATCH_SKIPS)
  std::string_view skipped = CRC16_DISPATCH_SKIPS;
#else
  std::string_view skipped;
#endif
  // No substr: it may throw, and sumscan links no C++ runtime library.
  while (!skipped.empty()) {
    const std::size_t length = std::min(skipped.find(','), skipped.size());
    if (std::string_view(skipped.data(), length) == kernel.name) return false;
    skipped.remove_prefix(std::min(length + 1, skipped.size()));
  }
  return kernel.supported();
}

std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  return Chosen().function(crc, data, size);
}

const char* Crc16KernelName() { return Chosen().name; }
