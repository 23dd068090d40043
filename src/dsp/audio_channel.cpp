#include "dsp/audio_channel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "dsp/fast_math.hpp"
#include "dsp/spectrum.hpp"
#include "platform/saturate.hpp"

namespace koral {

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;

// Odd filter length from a wanted count: at least `lowest`, at most 1201.
std::uint64_t odd_length(double wanted, std::uint64_t lowest) {
  std::uint64_t k = saturate_floor<std::uint64_t>(wanted);
  if (k < lowest + 1) k = lowest;
  k = std::min<std::uint64_t>(k, 1201);
  return k | 1u;
}

// The low-pass of fc cycles per sample with unit gain at DC.
std::vector<float> unit_lowpass(std::uint64_t length, double fc) {
  const std::vector<double> h = fir_lowpass(length, static_cast<double>(length - 1) / 2.0, fc);
  double sum = 0.0;
  for (double v : h) sum += v;
  std::vector<float> taps(h.size());
  for (std::size_t i = 0; i < h.size(); ++i) taps[i] = static_cast<float>(h[i] / sum);
  return taps;
}

std::vector<float> paired(const std::vector<float>& taps) {
  std::vector<float> p(2 * taps.size());
  for (std::size_t i = 0; i < taps.size(); ++i) p[2 * i] = p[2 * i + 1] = taps[i];
  return p;
}

// One phase increment, brought within −π … π: a step beyond half the rate is the same
// frequency and would otherwise let the single wrap below lose hold of the phase.
double phase_step(double hz, double rate) { return std::remainder(TWO_PI * hz / rate, TWO_PI); }

}  // namespace

AudioChannel audio_channel_new(double fs, float bw) {
  AudioChannel ch;
  ch.decim = std::max<std::uint64_t>(saturate_round<std::uint64_t>(fs / 6000.0), 1);
  ch.out_rate = fs / static_cast<double>(ch.decim);
  const std::uint64_t len = odd_length(fs / 300.0, 31);
  ch.taps = unit_lowpass(len, 2500.0 / fs);
  ch.taps_paired = paired(ch.taps);
  ch.delay.assign(2 * len, IqSample{});
  ch.cw_taps = {1.0f};
  ch.cw_taps_paired = paired(ch.cw_taps);
  ch.cw_delay.assign(2, IqSample{});
  ch.rate = fs;
  set_bandwidth(ch, bw);
  return ch;
}

void set_bandwidth(AudioChannel& ch, float bw) {
  if (std::abs(bw - ch.bandwidth) < 0.5f) return;
  ch.bandwidth = bw;
  const double h = static_cast<double>(bw) / 2.0;
  const std::uint64_t len = odd_length(ch.out_rate * 5.5 / (h + 10.0), 63);
  ch.cw_taps = unit_lowpass(len, h / ch.out_rate);
  ch.cw_taps_paired = paired(ch.cw_taps);
  ch.cw_delay.assign(2 * len, IqSample{});
  ch.cw_pos = 0;
}

namespace {

// The state that changes per sample, held in locals while a block runs: through the channel
// reference every sample would reload it, since the sample stores might alias it.
struct Running {
  std::uint64_t delay_pos;
  std::uint64_t cw_pos;
  std::uint64_t decim_count;
  double nco_phase;
  double bfo_phase;
  float peak;
  float average;
  float gain;
};

// Writes x at pos and pos + len and returns the len newest values, oldest first.
const IqSample* push(IqSample* line, std::size_t len, std::uint64_t& pos, IqSample x) {
  line[pos] = x;
  line[pos + len] = x;
  pos = pos + 1 == len ? 0 : pos + 1;
  return line + pos;
}

}  // namespace

void audio_channel_step(AudioChannel& ch, std::span<const IqSample> samples, double offset,
                        float bw, float pitch, std::vector<float>& out) {
  set_bandwidth(ch, bw);
  const float release = static_cast<float>(std::exp(-1.0 / (0.4 * ch.out_rate)));
  const float rise = static_cast<float>(1.0 / (2.0 * ch.out_rate));
  const double step = phase_step(offset, ch.rate);
  const double beat = phase_step(pitch, ch.out_rate);
  if (samples.empty()) return;

  const std::uint64_t decim = ch.decim;
  const std::size_t taps = ch.taps.size();
  const std::size_t cw_taps = ch.cw_taps.size();
  const float* taps_paired = ch.taps_paired.data();
  const float* cw_taps_paired = ch.cw_taps_paired.data();
  IqSample* delay = ch.delay.data();
  IqSample* cw_delay = ch.cw_delay.data();
  Running st{ch.delay_pos, ch.cw_pos, ch.decim_count, ch.nco_phase,
             ch.bfo_phase, ch.peak,   ch.average,     ch.gain};

  // The mixer's sines and cosines are made a chunk at a time, as vector code.
  constexpr std::size_t CHUNK = 256;
  std::array<double, CHUNK> phase{};
  std::array<float, CHUNK> cos_nco{};
  std::array<float, CHUNK> sin_nco{};

  while (!samples.empty()) {
    const std::size_t n = std::min(samples.size(), CHUNK);
    for (std::size_t k = 0; k < n; ++k) {
      phase[k] = st.nco_phase;
      st.nco_phase -= step;
      if (st.nco_phase > std::numbers::pi) {
        st.nco_phase -= TWO_PI;
      } else if (st.nco_phase < -std::numbers::pi) {
        st.nco_phase += TWO_PI;
      }
    }
    sin_cos(std::span<const double>(phase.data(), n), cos_nco.data(), sin_nco.data());

    for (std::size_t k = 0; k < n; ++k) {
      const float xr = samples[k].real();
      const float xi = samples[k].imag();
      const float c = cos_nco[k];
      const float s = sin_nco[k];
      // Written out: the library's complex product takes a slow path to mend NaN results.
      const IqSample m{xr * c - xi * s, xr * s + xi * c};
      const IqSample* window = push(delay, taps, st.delay_pos, m);
      if (++st.decim_count < decim) continue;
      st.decim_count = 0;

      const IqSample y = dot_paired(taps_paired, window, taps);
      const IqSample* cw_window = push(cw_delay, cw_taps, st.cw_pos, y);
      const IqSample z = dot_paired(cw_taps_paired, cw_window, cw_taps);

      // A NaN or infinite value would stay in the followers for good and silence the channel;
      // such a sample leaves the gain control as it was.
      const float v = std::abs(z);
      if (std::isfinite(v)) {
        st.peak = st.peak < v ? st.peak + 0.3f * (v - st.peak) : st.peak * release;
        st.average = v < st.average ? st.average + 0.05f * (v - st.average)
                                    : st.average + rise * (v - st.average);
        const float level = std::max(std::max(st.peak, 6.0f * st.average), 1e-7f);
        st.gain = st.gain + 0.02f * (0.35f / level - st.gain);
      }

      const float bc = static_cast<float>(std::cos(st.bfo_phase));
      const float bs = static_cast<float>(std::sin(st.bfo_phase));
      const float o = (z.real() * bc - z.imag() * bs) * st.gain;
      // NaN becomes silence rather than reaching the output device.
      out.push_back(std::isnan(o) ? 0.0f : std::clamp(o, -1.0f, 1.0f));
      st.bfo_phase += beat;
      if (st.bfo_phase > std::numbers::pi) st.bfo_phase -= TWO_PI;
    }
    samples = samples.subspan(n);
  }

  ch.delay_pos = st.delay_pos;
  ch.cw_pos = st.cw_pos;
  ch.decim_count = st.decim_count;
  ch.nco_phase = st.nco_phase;
  ch.bfo_phase = st.bfo_phase;
  ch.peak = st.peak;
  ch.average = st.average;
  ch.gain = st.gain;
}

}  // namespace koral
