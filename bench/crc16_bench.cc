// Throughput of each CRC-16 kernel on data in memory, from 64 bytes to 64 MiB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/system.h"
#include "crc16/registry.h"

namespace {

// One kernel over one buffer of state.range(0) random bytes, chained call
// after call as sumscan chains its chunks.
void BM_Kernel(benchmark::State& state, Crc16Function* kernel, bool supported) {
  if (!supported) {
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

void Register(const std::string& name, Crc16Function* kernel, bool supported) {
  benchmark::RegisterBenchmark(("BM_Kernel/" + name).c_str(), BM_Kernel, kernel, supported)
      ->Arg(64)
      ->Arg(4 << 10)
      ->Arg(128 << 10)
      ->Arg(static_cast<std::int64_t>(kReadChunkSize))  // one sumscan read chunk
      ->Arg(64 << 20);  // more than the caches: from memory
}

}  // namespace

int main(int argc, char** argv) {
  for (const Crc16Kernel& k : Crc16Kernels()) Register(k.name, k.function, k.supported());
  // What sumscan gets: the kernel the dispatch picked, through the dispatch.
  Register("dispatch", Crc16, true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
