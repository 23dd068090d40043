// Test signals and measurements shared by the signal-processing tests.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <random>
#include <span>
#include <vector>

#include "platform/iq_block.hpp"

namespace koral::test {

// n samples of a complex tone of amplitude a at hz for the rate fs, from sample `first` on.
inline std::vector<IqSample> tone(double fs, double hz, double a, std::size_t n,
                                  std::size_t first = 0) {
  std::vector<IqSample> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = 2.0 * std::numbers::pi * hz * static_cast<double>(first + i) / fs;
    out[i] = IqSample(static_cast<float>(a * std::cos(x)), static_cast<float>(a * std::sin(x)));
  }
  return out;
}

// Complex Gaussian noise with the given standard deviation per part.
inline std::vector<IqSample> noise(std::size_t n, double sigma, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<float> d(0.0f, static_cast<float>(sigma));
  std::vector<IqSample> out(n);
  for (auto& x : out) {
    const float re = d(gen);
    x = IqSample(re, d(gen));
  }
  return out;
}

inline void add(std::vector<IqSample>& to, const std::vector<IqSample>& what) {
  for (std::size_t i = 0; i < to.size() && i < what.size(); ++i) to[i] += what[i];
}

// Amplitude of the sinusoid at hz in a real signal sampled at fs (Hann-windowed single bin).
inline double amplitude_at(std::span<const float> x, double hz, double fs) {
  std::complex<double> acc;
  double wsum = 0.0;
  const double n = static_cast<double>(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i);
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t / n);
    acc += w * static_cast<double>(x[i]) * std::polar(1.0, -2.0 * std::numbers::pi * hz * t / fs);
    wsum += w;
  }
  return 2.0 * std::abs(acc) / wsum;
}

// Frequency of a clean real sinusoid from its rising zero crossings, interpolated.
inline double zero_crossing_hz(std::span<const float> x, double fs) {
  double first = -1.0;
  double last = -1.0;
  int count = 0;
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      const double at = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0.0) {
        first = at;
      } else {
        ++count;
      }
      last = at;
    }
  }
  return count > 0 ? fs * count / (last - first) : 0.0;
}

inline double rms(std::span<const float> x) {
  double sum = 0.0;
  for (float v : x) sum += static_cast<double>(v) * v;
  return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

}  // namespace koral::test
