// Throughput of each CRC-16 kernel on data in memory, from 64 bytes to 64 MiB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "sumscan/crc16.h"

namespace {

bool Always() { return true; }

// One kernel over one buffer of state.range(0) random bytes, chained call
// after call as sumscan chains its chunks.
void BM_Kernel(benchmark::State& state, Crc16Function* kernel, bool (*supported)()) {
  if (!supported()) {
    state.SkipWithError("this CPU lacks the kernel's instructions");
    return;
  }
  if (kernel == Crc16) state.SetLabel(Crc16KernelName());
  const auto size = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> data(size);
  std::mt19937 random(1);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  std::uint16_t crc = 0;
  for (auto _ : state) {
    crc = kernel(crc, data.data(), data.size());
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t size : {64, 4 << 10, 1 << 20, 64 << 20}) b->Arg(size);
}

BENCHMARK_CAPTURE(BM_Kernel, table, Crc16Table, Always)->Apply(Sizes);
#if SUMSCAN_HAVE_CRC16_CLMUL
BENCHMARK_CAPTURE(BM_Kernel, clmul, Crc16Clmul, Crc16ClmulSupported)->Apply(Sizes);
#endif
#if SUMSCAN_HAVE_CRC16_VPCLMUL
BENCHMARK_CAPTURE(BM_Kernel, vpclmul, Crc16Vpclmul, Crc16VpclmulSupported)->Apply(Sizes);
#endif
// What sumscan gets: the kernel the dispatch picked, through the dispatch.
BENCHMARK_CAPTURE(BM_Kernel, dispatch, Crc16, Always)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
