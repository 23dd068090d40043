// Real-time factor of the demonstration band generator at its own rate, in blocks of 10 ms as
// the engine asks for them. The first 12 s (the engine's pre-roll) are generated before timing,
// so that the stations have settled into their message cycles.
#include <benchmark/benchmark.h>

#include "demo/demo_band.hpp"

namespace koral {
namespace {

void BM_DemoBandBlocks(benchmark::State& state) {
  constexpr std::size_t BLOCK = DEMO_SAMPLE_RATE / 100;
  DemoBand band = new_demo_band();
  for (int k = 0; k < 1200; ++k) benchmark::DoNotOptimize(demo_next_block(band, BLOCK));
  for (auto _ : state) benchmark::DoNotOptimize(demo_next_block(band, BLOCK));
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * BLOCK / DEMO_SAMPLE_RATE,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoBandBlocks)->Unit(benchmark::kMicrosecond);

// A fresh generator through the 12 s pre-roll: the cost the engine pays at each start.
void BM_DemoBandPreRoll(benchmark::State& state) {
  constexpr std::size_t BLOCK = DEMO_SAMPLE_RATE / 100;
  for (auto _ : state) {
    DemoBand band = new_demo_band();
    for (int k = 0; k < 1200; ++k) benchmark::DoNotOptimize(demo_next_block(band, BLOCK));
  }
  state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()) * 12.0,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoBandPreRoll)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace koral
