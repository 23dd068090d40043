// Real-time factors of the signal-processing steps: seconds of signal per second of CPU,
// reported as the counter realtime_x.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/audio_channel.hpp"
#include "dsp/noise_blanker.hpp"
#include "dsp/spectrum.hpp"

namespace koral {
namespace {

// One second of a band: a few tones in noise, at full scale ±1.
std::vector<IqSample> band(double fs) {
  // The fixed seed gives the same noise in each run, so timings from different runs compare on
  // identical input.
  std::mt19937 gen(1);
  std::normal_distribution<float> d(0.0f, 0.01f);
  const auto n = static_cast<std::size_t>(fs);
  std::vector<IqSample> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::complex<double> v;
    for (double hz : {-31000.0, -7000.0, 1234.0, 20000.0}) {
      // The phase comes from i directly, so no rounding error builds up. With a whole-number fs,
      // tones of whole hertz complete whole cycles in the second, and going back to its start
      // causes no phase jump in them.
      v += 0.1 * std::polar(1.0, 2.0 * std::numbers::pi * hz * static_cast<double>(i) / fs);
    }
    x[i] = IqSample(static_cast<float>(v.real()) + d(gen), static_cast<float>(v.imag()) + d(gen));
  }
  return x;
}

// Runs `step` over one 10-ms block per iteration, cycling through one second of samples.
template <class Step>
void per_block(benchmark::State& state, double fs, const std::vector<IqSample>& x, Step step) {
  const auto block = static_cast<std::size_t>(fs / 100.0);
  std::size_t at = 0;
  for (auto _ : state) {
    step(std::span<const IqSample>(x).subspan(at, block));
    // Moves on only if a whole further block fits. With 96000 samples and blocks of 960, at =
    // 94080 still advances to 95040, and from there it returns to 0, so subspan never runs past
    // the end.
    at = at + 2 * block <= x.size() ? at + block : 0;
  }
  state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.01,
                                                    benchmark::Counter::kIsRate);
}

void BM_spectrum_step(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const auto hop = static_cast<std::size_t>(state.range(1));
  // Chosen so that the 10-ms block of per_block is exactly one hop: 960 gives 96 kHz, 1920 gives
  // 192 kHz.
  const double fs = 100.0 * static_cast<double>(hop);
  const auto x = band(fs);
  Spectrum s = spectrum_new(size, hop, WindowKind::BlackmanHarris);
  float seen = 0.0f;
  per_block(state, fs, x, [&](std::span<const IqSample> b) {
    // Reading one bin of each line and handing the sum to DoNotOptimize keeps the spectrum's
    // results in use.
    spectrum_step(s, b, [&](std::span<const float> line) { seen += line[size / 2]; });
  });
  benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_spectrum_step)->Args({4096, 960})->Args({8192, 1920});

void BM_audio_channel_step(benchmark::State& state) {
  const auto fs = static_cast<double>(state.range(0));
  const auto x = band(fs);
  AudioChannel ch = audio_channel_new(fs, 300.0f);
  std::vector<float> out;
  // Reserved before timing, and clear() keeps the capacity, so up to 256 values a block need no
  // allocation in the loop.
  out.reserve(256);
  per_block(state, fs, x, [&](std::span<const IqSample> b) {
    out.clear();
    // -7000.0 is the frequency of one of the tones in band(), so there is a signal there and not
    // just noise.
    audio_channel_step(ch, b, -7000.0, 300.0f, 600.0f, out);
    benchmark::DoNotOptimize(out.data());
  });
}
BENCHMARK(BM_audio_channel_step)->Arg(96000)->Arg(192000);

void BM_noise_blanker_step(benchmark::State& state) {
  const auto fs = static_cast<double>(state.range(0));
  auto x = band(fs);
  // At 192 kHz this scales 20 samples of the second, each in a different block. The step is 373
  // more than five blocks of 1920, so their place within the block keeps changing.
  for (std::size_t i = 0; i < x.size(); i += 9973) x[i] *= 30.0f;  // static crashes
  NoiseBlanker nb = noise_blanker_new(fs);
  std::vector<IqSample> work(static_cast<std::size_t>(fs / 100.0));
  per_block(state, fs, x, [&](std::span<const IqSample> b) {
    // Working on a copy leaves x unchanged, so later passes over the second meet the same crashes.
    // The copy is part of the measured time.
    std::copy(b.begin(), b.end(), work.begin());  // the blanker rewrites its block
    noise_blanker_step(nb, work);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_noise_blanker_step)->Arg(192000);

}  // namespace
}  // namespace koral
