// The driver callback: one driver buffer turned into one IqBlock and handed over the channel,
// at each buffer size of the receiver.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "perseus/perseus.hpp"

namespace koral {
namespace {

void BM_PerseusDataCallback(benchmark::State& state) {
  const auto* image = fpga_image_for_rate(static_cast<uint32_t>(state.range(0)));
  auto [sender, receiver] = make_channel<IqBlock>();
  PerseusStreamContext context{std::move(sender), image->block_bytes, {}, false};

  std::vector<uint8_t> buffer(image->block_bytes);
  std::mt19937 random(1);
  for (auto& b : buffer) b = static_cast<uint8_t>(random());

  IqBlock block;
  for (auto _ : state) {
    perseus_data_callback(buffer.data(), &context);
    receiver.try_recv(block);
    benchmark::DoNotOptimize(block.data());
  }
  const double seconds_per_buffer =
      static_cast<double>(image->block_bytes / 6) / static_cast<double>(image->sample_rate);
  state.counters["realtime_x"] = benchmark::Counter(
      seconds_per_buffer * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PerseusDataCallback)->Arg(48000)->Arg(96000)->Arg(192000)->Arg(250000);

}  // namespace
}  // namespace koral
