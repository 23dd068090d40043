#include "demo/quick_math.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace koral::demo_detail {
namespace {

// cos and sin of x where some C libraries lose the digits that matter, next to a multiple of
// pi/2 (Windows' takes the argument modulo a pi of 66 bits): the argument reduced with pi/2 in
// four parts in long double, the functions taken of the small remainder.
CosSin reduced_reference(double x) {
  const long double k = std::nearbyint(x / (std::numbers::pi / 2));
  constexpr long double P1 = 1.57079632673412561417e+00L, P2 = 6.07710050630396597660e-11L,
                        P3 = 2.02226624871116645580e-21L, P4 = 8.47842766036889956997e-32L;
  const long double r = (((x - k * P1) - k * P2) - k * P3) - k * P4;
  const auto c = static_cast<double>(std::cos(r));
  const auto s = static_cast<double>(std::sin(r));
  switch (((static_cast<int>(k) % 4) + 4) % 4) {
    case 0:
      return {c, s};
    case 1:
      return {-s, c};
    case 2:
      return {-c, -s};
    default:
      return {s, -c};
  }
}

// The generator trusts a quick value only through rounds_safely, whose margin assumes the
// quick error stays far below 2^-42 relative: hold it to 2^-46 against the library.
void expect_close(double x, bool reduced = false) {
  const CosSin q = quick_cos_sin(x);
  const CosSin reference = reduced ? reduced_reference(x) : CosSin{std::cos(x), std::sin(x)};
  const double c = reference.cos;
  const double s = reference.sin;
  EXPECT_LE(std::fabs(q.cos - c), std::fabs(c) * 0x1p-46 + 0x1p-82) << "cos of " << x;
  EXPECT_LE(std::fabs(q.sin - s), std::fabs(s) * 0x1p-46 + 0x1p-82) << "sin of " << x;
}

TEST(QuickTrig, StaysCloseToTheLibraryOverItsRange) {
  for (int k = -2000000; k <= 2000000; ++k) {
    expect_close(QUICK_TRIG_LIMIT * k / 2000000.0 + 1e-9 * (k % 7));
  }
}

// Where the result crosses zero only the reduction keeps it accurate, and where the quadrant
// changes the wrong sign or swap would show.
TEST(QuickTrig, StaysCloseAtQuadrantEdges) {
  std::vector<double> points = {0.0, -0.0, 1e-300, -1e-12, QUICK_TRIG_LIMIT, -QUICK_TRIG_LIMIT};
  for (int k = -5; k <= 5; ++k) {
    const double edge = k * std::numbers::pi / 2;
    const double quarter_off = edge + std::numbers::pi / 4;
    double x = edge;
    double y = quarter_off;
    for (int step = 0; step < 40; ++step) {
      points.push_back(x);
      points.push_back(y);
      x = std::nextafter(x, 10.0);
      y = std::nextafter(y, -10.0);
    }
  }
  for (const double x : points) expect_close(x, true);
}

// The noise takes logarithms of draws in [1e-12, 1), where the split at sqrt(1/2) and the
// values next to 1 (logarithms near 0) are the hard places.
TEST(QuickLog, StaysCloseToTheLibraryOverTheDrawRange) {
  std::vector<double> points = {1e-12, 0.5, 0.25, 1.0 - 0x1p-53, 1.0 - 0x1p-30};
  double above = std::numbers::sqrt2 / 2;
  double below = above;
  for (int step = 0; step < 64; ++step) {
    points.push_back(above);
    points.push_back(below);
    above = std::nextafter(above, 1.0);
    below = std::nextafter(below, 0.0);
  }
  for (int k = 1; k < 1000000; ++k) {
    const double u = k / 1000000.0;
    points.push_back(u);
    points.push_back(std::max(std::ldexp(u, -k % 40), 1e-12));
  }
  for (const double u : points) {
    const double lib = std::log(u);
    EXPECT_LE(std::fabs(quick_log(u) - lib), std::fabs(lib) * 0x1p-47) << "log of " << u;
  }
}

TEST(QuickTrig, RoundsSafelyOnlyAwayFromHalfWay) {
  const double one = 1.0;
  const double half_ulp = 0x1p-24;  // half the float spacing just above 1
  struct Case {
    double d;
    bool safe;
  };
  const Case cases[] = {
      {one, true},
      {one + half_ulp, false},                  // exactly half-way between two floats
      {one + half_ulp * (1 + 0x1p-20), false},  // within the margin of half-way
      {one + half_ulp * (1 - 0x1p-20), false},
      {one + half_ulp * 0.5, true},
      {-one - half_ulp * 1.5, true},
      {0.3, true},
      // Below the absolute error the sign itself is in doubt: left to the library.
      {0x1p-100, false},
      {0.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rounds_safely(c.d, QUICK_TRIG_ABS_ERROR), c.safe) << c.d;
  }
  // An absolute error larger than the float spacing leaves nothing certain.
  EXPECT_FALSE(rounds_safely(1e-9, 1e-9));
}

}  // namespace
}  // namespace koral::demo_detail
