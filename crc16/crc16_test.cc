// The CRC-16 kernels held against the bitwise reference definition.
#include "crc16/registry.h"

#include <gtest/gtest.h>

#if defined(CRC16_KERNELS_ARM)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const std::uint8_t* Bytes(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> data(size);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  return data;
}

TEST(Crc16Reference, CatalogueCheckValue) {
  EXPECT_EQ(Crc16Bitwise(0, Bytes("123456789"), 9), 0x31C3);
  EXPECT_EQ(Crc16Bitwise(0, nullptr, 0), 0x0000);
  // One byte worked by hand: 'A' = 0x41 shifted through the polynomial.
  EXPECT_EQ(Crc16Bitwise(0, Bytes("A"), 1), 0x58E5);
}

TEST(Crc16Reference, ChainsOverChunks) {
  const char* text = "123456789";
  for (std::size_t split = 0; split <= 9; ++split) {
    SCOPED_TRACE(split);
    const std::uint16_t head = Crc16Bitwise(0, Bytes(text), split);
    EXPECT_EQ(Crc16Bitwise(head, Bytes(text) + split, 9 - split), 0x31C3);
  }
}

// Every kernel of the registry, and the dispatch itself.
struct Kernel {
  std::string name;
  Crc16Function* function;
  bool supported;
};

void PrintTo(const Kernel& kernel, std::ostream* os) { *os << kernel.name; }

std::vector<Kernel> Kernels() {
  std::vector<Kernel> kernels;
  for (const Crc16Kernel& k : Crc16Kernels()) kernels.push_back({k.name, k.function, k.supported()});
  kernels.push_back({"dispatch", Crc16, true});
  return kernels;
}

class Crc16EachKernel : public testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    if (!GetParam().supported) GTEST_SKIP() << "this CPU lacks the " << GetParam().name << " kernel's instructions";
  }
  std::uint16_t Run(std::uint16_t crc, const std::uint8_t* data, std::size_t size) const {
    return GetParam().function(crc, data, size);
  }
};

TEST_P(Crc16EachKernel, CheckValueAndEmptyInput) {
  EXPECT_EQ(Run(0, Bytes("123456789"), 9), 0x31C3);
  EXPECT_EQ(Run(0, nullptr, 0), 0x0000);
  EXPECT_EQ(Run(0xBEEF, nullptr, 0), 0xBEEF);
}

// Covers the short paths, single blocks, the main loops with and without
// iterations, and every tail length, at every offset from a 64-byte boundary.
TEST_P(Crc16EachKernel, EveryLengthAtEveryAlignment) {
  constexpr std::size_t kMaxLength = 600;
  constexpr std::size_t kAlignments = 64;
  const std::vector<std::uint8_t> random = RandomBytes(kMaxLength + 2 * kAlignments, 1);
  // Copied to a 64-byte boundary so that offset 0 is aligned.
  alignas(64) static std::uint8_t data[kMaxLength + 2 * kAlignments];
  std::memcpy(data, random.data(), random.size());
  for (std::size_t offset = 0; offset < kAlignments; ++offset) {
    for (std::size_t size = 0; size <= kMaxLength; ++size) {
      const std::uint16_t initial = static_cast<std::uint16_t>(size * 0x9E37 + offset);
      const std::uint16_t expected = Crc16Bitwise(initial, data + offset, size);
      const std::uint16_t got = Run(initial, data + offset, size);
      if (got != expected) {
        ADD_FAILURE() << "offset " << offset << ", size " << size << ": " << got << " != " << expected;
        return;
      }
    }
  }
}

TEST_P(Crc16EachKernel, RandomMebibytes) {
  for (std::uint32_t seed : {2U, 3U}) {
    const std::vector<std::uint8_t> data = RandomBytes((3U << 20) + seed * 7, seed);
    SCOPED_TRACE(data.size());
    EXPECT_EQ(Run(0, data.data(), data.size()), Crc16Bitwise(0, data.data(), data.size()));
  }
  // Runs of equal bytes keep every product at its widest.
  const std::vector<std::uint8_t> ones(1U << 20, 0xFF);
  EXPECT_EQ(Run(0xFFFF, ones.data(), ones.size()), Crc16Bitwise(0xFFFF, ones.data(), ones.size()));
}

// Chunk boundaries land anywhere, inside the blocks, registers and strides
// of every kernel, and empty chunks come up too.
TEST_P(Crc16EachKernel, ChainsAtRandomSplits) {
  const std::vector<std::uint8_t> data = RandomBytes(200'000, 4);
  const std::uint16_t whole = Crc16Bitwise(0, data.data(), data.size());
  std::mt19937 random(5);
  for (std::size_t maxChunk : {std::size_t{17}, std::size_t{300}, std::size_t{5000}, std::size_t{70'000}}) {
    SCOPED_TRACE(maxChunk);
    std::uniform_int_distribution<std::size_t> chunkSize(0, maxChunk);
    std::uint16_t crc = 0;
    for (std::size_t at = 0; at < data.size();) {
      const std::size_t size = std::min(chunkSize(random), data.size() - at);
      crc = Run(crc, data.data() + at, size);
      at += size;
    }
    EXPECT_EQ(crc, whole);
  }
}

// Test names are C identifiers: "vpclmul-avx2" becomes vpclmul_avx2.
std::string TestName(const testing::TestParamInfo<Kernel>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(All, Crc16EachKernel, testing::ValuesIn(Kernels()), TestName);

// Every kernel of the family this build is for, fastest first, with whether
// this CPU runs it, told by another probe than the registry's: the
// compiler's own (x86, which also asks the OS through XCR0), or the
// kernel's hardware capabilities (ARM).
struct Preferred {
  std::string name;
  bool runs_here;
};

std::vector<Preferred> KernelsByPreference() {
#if defined(CRC16_KERNELS_X86)
  __builtin_cpu_init();
  const bool clmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  const bool vpclmul = clmul && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2");
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return {{"vpclmul", vpclmul && avx512}, {"vpclmul-avx2", vpclmul}, {"clmul", clmul}, {"table", true}};
#elif defined(CRC16_KERNELS_ARM)
  return {{"pmull", (getauxval(AT_HWCAP) & HWCAP_PMULL) != 0}, {"table", true}};
#else
  return {{"table", true}};
#endif
}

TEST(Crc16Dispatch, PicksTheFastestKernelThisCpuRuns) {
  const std::string picked = Crc16KernelName();
  std::printf("Crc16 uses the %s kernel\n", picked.c_str());
  RecordProperty("kernel", picked);
  std::string fastest;
  for (const Preferred& kernel : KernelsByPreference()) {
    if (kernel.runs_here) {
      fastest = kernel.name;
      break;
    }
  }
  EXPECT_EQ(picked, fastest);
}

// What the dispatch chooses from: it takes the first kernel whose probe
// passes, so each probe must say what the other one says of this CPU (a
// probe that failed wrongly would leave its kernel untested and unused),
// the kernels must come in the order of preference (else a CPU that runs
// fewer of them would get a slower one), and each name must run a function
// of its own. The family's kernels are all in the build.
TEST(Crc16Dispatch, ChoosesFromTrueProbesInTheOrderOfPreference) {
  const std::vector<Preferred> preferred = KernelsByPreference();
  std::vector<std::string> names;
  std::vector<Crc16Function*> functions;
  for (const Crc16Kernel& kernel : Crc16Kernels()) {
    SCOPED_TRACE(kernel.name);
    const auto rank = std::find_if(preferred.begin(), preferred.end(),
                                   [&](const Preferred& p) { return p.name == kernel.name; });
    ASSERT_NE(rank, preferred.end()) << "not a kernel of this family";
    EXPECT_EQ(kernel.supported(), rank->runs_here);
    EXPECT_EQ(std::find(functions.begin(), functions.end(), kernel.function), functions.end())
        << "the function of another kernel";
    names.emplace_back(kernel.name);
    functions.push_back(kernel.function);
  }
  std::vector<std::string> expected;
  for (const Preferred& kernel : preferred) expected.push_back(kernel.name);
  EXPECT_EQ(names, expected);
}

}  // namespace
