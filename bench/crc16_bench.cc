// Throughput of each CRC-16 kernel on data in memory, from 64 bytes to 64 MiB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "sumscan/crc16.h"

namespace {

void Run(benchmark::State& state, Crc16Function* kernel) {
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

void BM_Table(benchmark::State& state) { Run(state, Crc16Table); }
BENCHMARK(BM_Table)->Apply(Sizes);

#if SUMSCAN_HAVE_CRC16_CLMUL
void BM_Clmul(benchmark::State& state) {
  if (!Crc16ClmulSupported()) {
    state.SkipWithError("this CPU lacks PCLMULQDQ or SSE4.1");
    return;
  }
  Run(state, Crc16Clmul);
}
BENCHMARK(BM_Clmul)->Apply(Sizes);
#endif

#if SUMSCAN_HAVE_CRC16_VPCLMUL
void BM_Vpclmul(benchmark::State& state) {
  if (!Crc16VpclmulSupported()) {
    state.SkipWithError("this CPU lacks VPCLMULQDQ or AVX-512");
    return;
  }
  Run(state, Crc16Vpclmul);
}
BENCHMARK(BM_Vpclmul)->Apply(Sizes);
#endif

// What sumscan gets: the kernel the dispatch picked, through the dispatch.
void BM_Dispatch(benchmark::State& state) {
  state.SetLabel(Crc16KernelName());
  Run(state, Crc16);
}
BENCHMARK(BM_Dispatch)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
