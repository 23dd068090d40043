// Demonstration band internals: a quick double-precision cosine and sine for the generator's
// hot loops, and the test that tells when a quick result rounds to the same float as the
// library's would. The generator keeps the library's results bit for bit: it uses a quick value
// only when that test passes, which fails about once in 2^16 calls.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace koral::demo_detail {

// The reduction below is exact for arguments up to this size.
inline constexpr double QUICK_TRIG_LIMIT = 8.0;

struct CosSin {
  double cos;
  double sin;
};

// cos(x) and sin(x) for |x| <= QUICK_TRIG_LIMIT, within 2^-48 relative plus 2^-85 absolute.
// x is reduced by the nearest multiple of pi/2 (pi/2 split in two parts, the first with 33
// bits so that k times it is exact), then Taylor series to r^15 and r^16 over |r| <= pi/4.
inline CosSin quick_cos_sin(double x) {
  constexpr double TWO_OVER_PI = 0x1.45f306dc9c883p-1;
  constexpr double PIO2_HI = 0x1.921fb544p+0;
  constexpr double PIO2_LO = 0x1.0b4611a626331p-34;
  constexpr double ROUNDER = 0x1.8p52;  // adding it leaves the nearest integer in the low bits
  const double shifted = x * TWO_OVER_PI + ROUNDER;
  const double k = shifted - ROUNDER;
  const double r = (x - k * PIO2_HI) - k * PIO2_LO;
  const double r2 = r * r;
  const double s =
      r + r * r2 *
              (-1.0 / 6 +
               r2 * (1.0 / 120 +
                     r2 * (-1.0 / 5040 +
                           r2 * (1.0 / 362880 +
                                 r2 * (-1.0 / 39916800 +
                                       r2 * (1.0 / 6227020800 + r2 * (-1.0 / 1307674368000)))))));
  const double c =
      1.0 - 0.5 * r2 +
      r2 * r2 *
          (1.0 / 24 + r2 * (-1.0 / 720 +
                            r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800 +
                                                      r2 * (1.0 / 479001600 +
                                                            r2 * (-1.0 / 87178291200 +
                                                                  r2 * (1.0 / 20922789888000)))))));
  // The quadrant k mod 4 picks and signs the results with bit operations: a branch on it would
  // be mispredicted half the time.
  const uint64_t q = std::bit_cast<uint64_t>(shifted) & 3;
  const uint64_t swap = uint64_t{0} - (q & 1);
  const uint64_t cb = std::bit_cast<uint64_t>(c);
  const uint64_t sb = std::bit_cast<uint64_t>(s);
  const uint64_t cos_bits = ((sb & swap) | (cb & ~swap)) ^ (((q + 1) & 2) << 62);
  const uint64_t sin_bits = ((cb & swap) | (sb & ~swap)) ^ ((q & 2) << 62);
  return {std::bit_cast<double>(cos_bits), std::bit_cast<double>(sin_bits)};
}

// True when every double within 2^-42 relative plus abs_error of d rounds to the float that d
// rounds to, so that a value known only to that accuracy still gives the library's float.
// A quick value passes only where its own error and the library's (at most a few units in the
// last place) cannot change that float.
inline bool rounds_safely(double d, double abs_error) {
  const double e = std::fabs(d) * 0x1p-42 + abs_error;
  return static_cast<float>(d - e) == static_cast<float>(d + e);
}

// The absolute error that covers quick_cos_sin.
inline constexpr double QUICK_TRIG_ABS_ERROR = 0x1p-80;

}  // namespace koral::demo_detail
