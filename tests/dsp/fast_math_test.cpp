/*
 * Holds the fast block routines for power in decibels, sine and cosine, and filter sums against
 * the standard library or a plain 64-bit sum. Each accuracy test keeps the worst error or checks
 * each result against a fixed bound, over inputs chosen to reach the places where an approximation
 * changes its branch or its loop.
 */
#include "dsp/fast_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace koral {
namespace {

TEST(PowerDb, FollowsTheLogarithmOverEveryDecadeAndMantissa) {
  // Amplitudes from 1e−16 to 1e4, dense enough to cross every mantissa range and the
  // switch-over at √2 many times, plus exact powers of two.
  std::vector<IqSample> in;
  for (double e = -16.0; e <= 4.0; e += 0.0013) {
    const double a = std::pow(10.0, e);
    // The 0.6 and 0.8 parts give a magnitude of a, with both parts contributing to the power.
    in.emplace_back(static_cast<float>(a * 0.6), static_cast<float>(a * 0.8));
  }
  for (int k = -50; k <= 12; ++k) in.emplace_back(std::ldexp(1.0f, k), 0.0f);
  std::vector<float> out(in.size());
  power_db(in, 63.34f, out.data());
  double worst = 0.0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const double re = in[i].real();
    const double im = in[i].imag();
    // The power is rounded to float and 1e-30 added as in single precision, so the bound measures
    // the logarithm and not the floor, which dominates the smallest amplitudes.
    const double p = static_cast<double>(static_cast<float>(re * re + im * im) + 1e-30f);
    const double want = 10.0 * std::log10(p) - 63.34;
    worst = std::max(worst, std::abs(out[i] - want));
  }
  EXPECT_LT(worst, 1e-3);
}

TEST(PowerDb, SilenceNanAndInfinity) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<IqSample> in = {
      {0.0f, 0.0f}, {std::nanf(""), 0.0f}, {-std::nanf(""), 1.0f}, {inf, 0.0f}, {0.0f, -inf}};
  std::vector<float> out(in.size());
  power_db(in, 10.0f, out.data());
  // Silence leaves the 1e-30 alone, which is -300 dB, less the 10 dB offset.
  EXPECT_NEAR(out[0], -310.0f, 1e-3f);
  EXPECT_TRUE(std::isnan(out[1]));
  EXPECT_TRUE(std::isnan(out[2]));
  EXPECT_EQ(out[3], inf);
  EXPECT_EQ(out[4], inf);
}

TEST(SinCos, MatchesTheLibraryOverTheWholeTurn) {
  std::vector<double> phase;
  for (int i = -200000; i <= 200000; ++i) phase.push_back(std::numbers::pi * i / 200000.0);
  // The folding points and the ends, and just beside them.
  for (double p :
       {std::numbers::pi / 2, -std::numbers::pi / 2, std::numbers::pi, -std::numbers::pi, 0.0}) {
    phase.push_back(p);
    // At the ends, one of the two neighbours lies just outside the turn and must still be
    // accurate.
    phase.push_back(std::nextafter(p, 10.0));
    phase.push_back(std::nextafter(p, -10.0));
  }
  std::vector<float> c(phase.size());
  std::vector<float> s(phase.size());
  sin_cos(phase, c.data(), s.data());
  double worst = 0.0;
  for (std::size_t i = 0; i < phase.size(); ++i) {
    worst = std::max(worst, std::abs(c[i] - std::cos(phase[i])));
    worst = std::max(worst, std::abs(s[i] - std::sin(phase[i])));
  }
  EXPECT_LT(worst, 3e-7);
}

TEST(DotPaired, SumsEveryTapWhateverTheLength) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  // Lengths beside 8 and 16 leave different remainders for a loop that takes several samples at a
  // time; 1 and 2 may never fill one.
  for (std::size_t n : {1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 321u, 1201u}) {
    std::vector<float> taps(n);
    std::vector<float> paired(2 * n);
    std::vector<IqSample> v(n);
    std::complex<double> want;
    for (std::size_t i = 0; i < n; ++i) {
      taps[i] = d(gen);
      // Each tap stands twice in a row, once for the real and once for the imaginary part, so
      // paired holds 2n floats while the length passed is n samples.
      paired[2 * i] = paired[2 * i + 1] = taps[i];
      v[i] = IqSample(d(gen), d(gen));
      want += static_cast<double>(taps[i]) * std::complex<double>(v[i]);
    }
    const IqSample got = dot_paired(paired.data(), v.data(), n);
    EXPECT_NEAR(got.real(), want.real(), 1e-5) << n;
    EXPECT_NEAR(got.imag(), want.imag(), 1e-5) << n;
  }
}

}  // namespace
}  // namespace koral
