// Demonstration band internals: a quick double-precision cosine, sine and logarithm for the
// generator's hot loops, and the test that tells when a quick result rounds to the same float
// as the library's would. The generator keeps the library's results bit for bit: it uses a quick
// value only when that test passes, which fails about once in 2^16 calls.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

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

// ln(u) for 1e-12 <= u < 1, within 2^-48 relative. u = 2^e m with m in [sqrt(1/2), sqrt(2)),
// then ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172, to the term s^17.
inline double quick_log(double u) {
  constexpr double LN2_HI = 0x1.62e42fefa38p-1;  // 44 bits, so that e times it is exact
  constexpr double LN2_LO = 0x1.ef35793c76730p-45;
  constexpr uint64_t MANTISSA = (uint64_t{1} << 52) - 1;
  constexpr uint64_t ONE_BITS = 0x3ff0000000000000;
  constexpr uint64_t TWO_POW_52_BITS = 0x4330000000000000;
  // Only logical shifts, masks and double compares: they all have vector forms in the base
  // instruction set, where 64-bit integer compares and arithmetic shifts have none.
  const uint64_t bits = std::bit_cast<uint64_t>(u);
  const double m1 = std::bit_cast<double>((bits & MANTISSA) | ONE_BITS);  // [1, 2)
  const bool big = m1 > std::numbers::sqrt2;
  const double m = big ? m1 * 0.5 : m1;
  const double biased = std::bit_cast<double>((bits >> 52) | TWO_POW_52_BITS) - 0x1p52;
  const double ed = biased - (big ? 1022.0 : 1023.0);
  const double f = m - 1.0;
  const double s = f / (2.0 + f);
  const double s2 = s * s;
  const double series =
      s2 *
      (1.0 / 3 +
       s2 * (1.0 / 5 +
             s2 * (1.0 / 7 +
                   s2 * (1.0 / 9 +
                         s2 * (1.0 / 11 + s2 * (1.0 / 13 + s2 * (1.0 / 15 + s2 * (1.0 / 17))))))));
  return ed * LN2_HI + (ed * LN2_LO + (2.0 * s + 2.0 * s * series));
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
