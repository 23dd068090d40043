// The Morse decoders of a busy band: 400 carriers, each stepped 200 times a second.
#include <benchmark/benchmark.h>

#include <random>

#include "morse/keying.hpp"
#include "morse/morse_decoder.hpp"

namespace koral {
namespace {

constexpr std::size_t DECODERS = 400;
constexpr double LINES_PER_SECOND = 200.0;
constexpr std::size_t SIGNALS = 16;
// Ten seconds of detection lines, each holding the level of every carrier, as the decoder
// pool reads them.
constexpr std::size_t LINES = 2000;

enum class Band { Keyed, NoiseOnly };

// Per carrier: keyed text at 10 to 40 WPM with 2 dB of noise on every line, or the noise
// alone, 30 dB below where the decoder started.
std::vector<std::vector<float>> signals(Band band) {
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0.0f, 2.0f);
  const std::string script =
      test::morse_script("CQ CQ CQ DE QJ8WVN QJ8WVN K QJ8WVN DE IK2ABC UR 599 599 BK TU 73");
  std::vector<std::vector<float>> out;
  for (std::size_t s = 0; s < SIGNALS; ++s) {
    const test::Keying k{
        .dit = static_cast<uint32_t>(6 + s), .mark_db = -70.0f, .space_db = -100.0f};
    std::vector<float> levels = test::key_levels(script, k, 20);
    for (float& x : levels) x = (band == Band::Keyed ? x : k.space_db) + noise(rng);
    out.push_back(std::move(levels));
  }
  return out;
}

void run(benchmark::State& state, Band band) {
  const std::vector<std::vector<float>> carriers = signals(band);
  std::vector<float> lines(LINES * DECODERS);
  for (std::size_t i = 0; i < DECODERS; ++i) {
    // Every carrier at its own point of its text, as on the air.
    const std::vector<float>& signal = carriers[i % SIGNALS];
    for (std::size_t l = 0; l < LINES; ++l) {
      lines[l * DECODERS + i] = signal[(i * 37 + l) % signal.size()];
    }
  }
  std::vector<MorseDecoder> decoders(DECODERS, MorseDecoder(-70.0f, 0));
  std::vector<uint32_t> codes;
  std::size_t emitted = 0;
  std::size_t line = 0;
  for (auto _ : state) {
    const float* levels = &lines[line * DECODERS];
    for (std::size_t i = 0; i < DECODERS; ++i) {
      codes.clear();
      morse_step(decoders[i], levels[i], codes);
      emitted += codes.size();
    }
    if (++line == LINES) line = 0;
  }
  benchmark::DoNotOptimize(emitted);
  state.counters["realtime_x"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / LINES_PER_SECOND, benchmark::Counter::kIsRate);
}

void BM_MorseStep400Keyed(benchmark::State& state) { run(state, Band::Keyed); }
void BM_MorseStep400NoiseOnly(benchmark::State& state) { run(state, Band::NoiseOnly); }
BENCHMARK(BM_MorseStep400Keyed);
BENCHMARK(BM_MorseStep400NoiseOnly);

}  // namespace
}  // namespace koral
