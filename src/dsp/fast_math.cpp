#include "dsp/fast_math.hpp"

#include <bit>
#include <cstdint>
#include <limits>
#include <numbers>

namespace koral {

namespace {

constexpr float DB_PER_OCTAVE = 3.01029995663981195f;  // 10·log10(2)
constexpr float DB_PER_NEPER = 4.34294481903251828f;   // 10/ln(10)

// p is a power of at least 1e−30, so always a normal float, or NaN, or +∞.
inline float power_to_db(float p) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(p);
  std::int32_t octave = static_cast<std::int32_t>(bits >> 23) - 127;
  float m = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f800000u);  // in [1, 2)
  // Centre the mantissa on 1 so that the series below converges within float precision.
  // Both sides are computed first: a conditional float operation would keep the loop scalar.
  const float halved = m * 0.5f;
  const bool high = m > std::numbers::sqrt2_v<float>;
  m = high ? halved : m;
  octave += high ? 1 : 0;
  // ln m = 2·atanh(s) with s = (m − 1)/(m + 1), |s| ≤ 0.1716.
  const float s = (m - 1.0f) / (m + 1.0f);
  const float s2 = s * s;
  const float ln_m =
      2.0f * s * (1.0f + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7 + s2 * (1.0f / 9)))));
  const float db = static_cast<float>(octave) * DB_PER_OCTAVE + ln_m * DB_PER_NEPER;
  // The bit arithmetic means nothing for NaN and +∞; hand those through as they are.
  return p <= std::numeric_limits<float>::max() ? db : p;
}

}  // namespace

void power_db(std::span<const IqSample> in, float minus_db, float* out) {
  const float* f = reinterpret_cast<const float*>(in.data());
  const std::size_t n = in.size();
  for (std::size_t i = 0; i < n; ++i) {
    const float re = f[2 * i];
    const float im = f[2 * i + 1];
    out[i] = power_to_db(re * re + im * im + 1e-30f) - minus_db;
  }
}

void sin_cos(std::span<const double> phase, float* cos_out, float* sin_out) {
  constexpr double PI = std::numbers::pi;
  const std::size_t n = phase.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double x = phase[i];
    // Fold into −π/2 … π/2 in 64-bit, where the folding itself loses nothing that matters:
    // sin(π − x) = sin x and cos(π − x) = −cos x.
    const double from_above = PI - x;
    const double from_below = -PI - x;
    const bool above = x > PI / 2;
    const bool below = x < -PI / 2;
    const double folded = above ? from_above : (below ? from_below : x);
    const float t = static_cast<float>(folded);
    const float t2 = t * t;
    // Taylor series to the 11th and 12th powers: below 1e−7 off over the folded range.
    const float s =
        t *
        (1.0f + t2 * (-1.0f / 6 +
                      t2 * (1.0f / 120 +
                            t2 * (-1.0f / 5040 + t2 * (1.0f / 362880 + t2 * (-1.0f / 39916800))))));
    const float c =
        1.0f +
        t2 * (-0.5f +
              t2 * (1.0f / 24 +
                    t2 * (-1.0f / 720 +
                          t2 * (1.0f / 40320 + t2 * (-1.0f / 3628800 + t2 * (1.0f / 479001600))))));
    sin_out[i] = s;
    cos_out[i] = (above | below) ? -c : c;
  }
}

IqSample dot_paired(const float* taps_paired, const IqSample* v, std::size_t n) {
  const float* f = reinterpret_cast<const float*>(v);
  const std::size_t len = 2 * n;
  // Independent partial sums let the loop run as vector code without reordering one sum.
  constexpr std::size_t LANES = 16;
  float acc[LANES] = {};
  std::size_t i = 0;
  for (; i + LANES <= len; i += LANES) {
    for (std::size_t j = 0; j < LANES; ++j) acc[j] += taps_paired[i + j] * f[i + j];
  }
  for (; i < len; i += 2) {
    acc[0] += taps_paired[i] * f[i];
    acc[1] += taps_paired[i + 1] * f[i + 1];
  }
  float re = 0.0f;
  float im = 0.0f;
  for (std::size_t j = 0; j < LANES; j += 2) {
    re += acc[j];
    im += acc[j + 1];
  }
  return {re, im};
}

}  // namespace koral
