// The table kernel, the registry of every kernel in this build and the
// dispatch. The folding kernels live under arch/, one folder per CPU family.
//
// Nothing here may need the C++ runtime library at run time (sumscan links
// only the C library): the registry is constant-initialised and the choice
// is a plain atomic pointer, with no guarded function-local statics.
#include "sumscan/crc16.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>

// CRC16_KERNELS_X86 and CRC16_KERNELS_ARM come from the build, which adds
// the matching sources under arch/.
#if defined(CRC16_KERNELS_X86)
#include "sumscan/arch/x86/crc16_x86.h"
#elif defined(CRC16_KERNELS_ARM)
#include "sumscan/arch/arm/crc16_arm.h"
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
