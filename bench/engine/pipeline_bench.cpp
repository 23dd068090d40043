// Real-time factor of the pipeline with its decoder pool: process_block on every 10-ms block and
// a snapshot build every 100 ms of signal, as the engine runs them, on synthetic bands of keyed
// carriers. Reports realtime_x (seconds of signal per second of CPU) and the decoders reached.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/pipeline.hpp"
#include "engine/snapshots.hpp"
#include "morse/morse_table.hpp"

namespace koral {
namespace {

constexpr double LOOP_S = 4.0;     // the band repeats after this much signal
constexpr double WARM_UP_S = 3.0;  // before timing: every carrier has its decoder by then
constexpr std::int64_t NOW = 1709642040;

// The keying of a message, one entry per dit, standard timing, ending with a word gap.
std::vector<bool> keying(const std::string& text) {
  std::vector<bool> out;
  for (char c : text) {
    if (c == ' ') {
      out.insert(out.end(), 4, false);
      continue;
    }
    for (char e : morse_pattern(static_cast<char32_t>(c)).value_or("")) {
      out.insert(out.end(), e == '-' ? 3 : 1, true);
      out.push_back(false);
    }
    out.insert(out.end(), 2, false);
  }
  out.insert(out.end(), 4, false);
  return out;
}

// `carriers` keyed carriers at least four detection bins apart over the usable band, each
// sending its own call at 18 to 30 WPM, in complex noise. Every carrier makes whole cycles over
// the loop, so that the band repeats seamlessly.
std::vector<IqSample> synthetic_band(double fs, std::size_t carriers) {
  const std::size_t m = waterfall_size(fs) / 2;
  const std::size_t n = static_cast<std::size_t>(fs * LOOP_S);
  const std::size_t edge = m / 20 + 2;
  std::vector<std::size_t> bins;
  const std::size_t step = std::max<std::size_t>(4, (m - 2 * edge) / carriers);
  for (std::size_t j = edge; bins.size() < carriers && j + edge < m; j += step) {
    if (j + 4 > m / 2 && j < m / 2 + 4) continue;  // keep clear of the centre
    bins.push_back(j);
  }
  std::mt19937 gen(7);
  std::normal_distribution<float> noise(0.0f, 0.003f);
  std::vector<IqSample> x(n);
  for (IqSample& s : x) {
    const float re = noise(gen);
    s = IqSample(re, noise(gen));
  }
  for (std::size_t c = 0; c < bins.size(); ++c) {
    const double offset =
        (static_cast<double>(bins[c]) - static_cast<double>(m / 2)) * fs / static_cast<double>(m);
    const double hz = std::round(offset * LOOP_S) / LOOP_S;
    const std::string call = "Q" + std::to_string(c % 10) + static_cast<char>('A' + c % 26) +
                             static_cast<char>('A' + c / 26 % 26) + "X";
    const std::vector<bool> keys = keying("CQ " + call + " " + call);
    const double samples_per_dit = 1.2 / (18.0 + static_cast<double>(c % 13)) * fs;
    const std::complex<double> turn = std::polar(1.0, 2.0 * std::numbers::pi * hz / fs);
    std::complex<double> phasor = std::polar(1.0, static_cast<double>(c));
    for (std::size_t i = 0; i < n; ++i) {
      const auto dit = static_cast<std::size_t>(static_cast<double>(i) / samples_per_dit);
      if (keys[dit % keys.size()]) {
        x[i] += IqSample(static_cast<float>(0.01 * phasor.real()),
                         static_cast<float>(0.01 * phasor.imag()));
      }
      phasor *= turn;
      if (i % 1024 == 0) phasor /= std::abs(phasor);
    }
  }
  return x;
}

void BM_pipeline(benchmark::State& state) {
  const auto fs = static_cast<double>(state.range(0));
  const auto carriers = static_cast<std::size_t>(state.range(1));
  const std::vector<IqSample> band = synthetic_band(fs, carriers);
  const std::size_t block_len = static_cast<std::size_t>(fs / 100.0);
  EngineParams params;
  params.rx_hz = 7030000.0 + 1000.0;
  params.max_decoders = std::max<std::size_t>(carriers, 120);
  params.filter_bw = 300.0f;
  params.pitch = 500.0f;
  params.volume = 0.5f;
  params.mute = true;
  params.anticlick = true;
  Pipeline p = pipeline_new(fs, 7030000.0, params.filter_bw);
  AudioOutput output;
  IqBlock block;
  block.reserve(block_len);
  std::size_t at = 0;
  std::size_t blocks = 0;
  std::size_t published = 0;
  auto step = [&] {
    block.assign(band.begin() + static_cast<std::ptrdiff_t>(at),
                 band.begin() + static_cast<std::ptrdiff_t>(at + block_len));
    at = at + 2 * block_len <= band.size() ? at + block_len : 0;
    process_block(p, block, params, output);
    if (++blocks % 10 == 0) published += publish_decoders(p, NOW).size();
  };
  for (std::size_t i = 0; i < static_cast<std::size_t>(WARM_UP_S * 100); ++i) step();
  blocks = 0;
  for (auto _ : state) step();
  benchmark::DoNotOptimize(published);
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(blocks) * 0.01, benchmark::Counter::kIsRate);
  state.counters["decoders"] = static_cast<double>(p.decoders.size());
}
// At 48 kHz the 1024 detection bins leave room for about 230 carriers four bins apart.
BENCHMARK(BM_pipeline)
    ->ArgNames({"rate", "carriers"})
    ->Args({48000, 23})
    ->Args({48000, 120})
    ->Args({96000, 23})
    ->Args({96000, 120})
    ->Args({96000, 400})
    ->Args({192000, 23})
    ->Args({192000, 120})
    ->Args({192000, 400})
    ->Args({250000, 23})
    ->Args({250000, 120})
    ->Args({250000, 400})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace koral
