/*
 * Designs windows and low-pass taps, and turns a circular history of I/Q samples into lines of
 * power in dB. spectrum_new fixes window, ring, transform and gain for one size; spectrum_take
 * fills the ring and counts samples, and spectrum_line windows the ring into the transform's
 * buffer and writes the levels. Neither reads hop: the caller compares since with it, resets since
 * and asks for the line.
 */
#include "dsp/spectrum.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/fast_math.hpp"

namespace koral {

std::vector<float> fft_window(WindowKind kind, std::size_t n) {
  std::vector<float> w(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    double v = 0.0;
    switch (kind) {
      case WindowKind::Hann:
        v = 0.5 - 0.5 * std::cos(x);
        break;
      case WindowKind::BlackmanHarris:
        v = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) -
            0.01168 * std::cos(3.0 * x);
        break;
    }
    w[i] = static_cast<float>(v);
  }
  return w;
}

std::vector<double> fir_lowpass(std::size_t taps, double centre, double fc) {
  std::vector<double> h(taps);
  const double span = static_cast<double>(taps) - 1.0;
  for (std::size_t i = 0; i < taps; ++i) {
    const double d = static_cast<double>(i) - centre;
    // At d = 0 the quotient would be 0/0, a NaN, so its limit 2·fc stands in.
    const double ideal =
        d != 0.0 ? std::sin(2.0 * std::numbers::pi * fc * d) / (std::numbers::pi * d) : 2.0 * fc;
    // A single tap has no window to speak of (and the divisor would be 0).
    double w = 1.0;
    if (span > 0.0) {
      const double y = 2.0 * std::numbers::pi * static_cast<double>(i) / span;
      w = 0.42 - 0.5 * std::cos(y) + 0.08 * std::cos(2.0 * y);
    }
    h[i] = ideal * w;
  }
  return h;
}

Spectrum spectrum_new(std::size_t size, std::size_t hop, WindowKind kind) {
  Spectrum s{
      .window = fft_window(kind, size),
      .ring = std::vector<IqSample>(size),
      .line = std::vector<float>(size, 0.0f),
      .fft = Fft(size),
      .size = size,
      .hop = hop,
  };
  // A tone on a bin adds up to its amplitude times this sum. A Hann window of 1024 points sums to
  // 512, so about 54.2 dB comes off each level.
  float sum = 0.0f;
  for (float v : s.window) sum += v;
  s.gain_db = 20.0f * std::log10(sum);
  return s;
}

namespace detail {

void spectrum_take(Spectrum& s, std::span<const IqSample> samples) {
  while (!samples.empty()) {
    // Each copy stops at the ring's end. With size 8, pos 6 and 5 samples, 2 fill slots 6 and 7,
    // pos wraps to 0, and the other 3 leave it at 3.
    const std::size_t n = std::min<std::size_t>(samples.size(), s.size - s.pos);
    std::copy_n(samples.begin(), n, s.ring.begin() + static_cast<std::ptrdiff_t>(s.pos));
    s.pos = s.pos + n == s.size ? 0 : s.pos + n;
    s.since += n;
    samples = samples.subspan(n);
  }
}

namespace {
// dst[k] = src[k]·w[k], both parts scaled.
void apply_window(const IqSample* src, const float* w, std::size_t n, IqSample* dst) {
  const float* in = reinterpret_cast<const float*>(src);
  float* out = reinterpret_cast<float*>(dst);
  for (std::size_t k = 0; k < n; ++k) {
    out[2 * k] = in[2 * k] * w[k];
    out[2 * k + 1] = in[2 * k + 1] * w[k];
  }
}
}  // namespace

void spectrum_line(Spectrum& s) {
  const std::size_t size = s.size;
  const std::size_t pos = s.pos;
  std::span<IqSample> buf = s.fft.buffer();
  // The oldest sample, ring[pos], meets window[0].
  apply_window(s.ring.data() + pos, s.window.data(), size - pos, buf.data());
  // The newer part continues the window: with size 8 and pos 3, ring[3..7] takes window[0..4] and
  // ring[0..2] takes window[5..7].
  apply_window(s.ring.data(), s.window.data() + (size - pos), pos, buf.data() + (size - pos));
  s.fft.forward();
  // Rotate by half a length so that DC lands in the middle.
  const std::size_t half = size / 2;
  power_db(buf.subspan(half), s.gain_db, s.line.data());
  power_db(buf.first(half), s.gain_db, s.line.data() + (size - half));
}

}  // namespace detail

}  // namespace koral
