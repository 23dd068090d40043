// Thin platform layer: float-to-integer conversions with defined results for every input.
// A plain cast is undefined for NaN and out-of-range values; these saturate instead.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace koral {

// Truncates toward zero; NaN gives 0, values beyond the range give the nearest bound.
template <std::integral T, std::floating_point F>
constexpr T saturate_trunc(F x) {
  if (std::isnan(x)) return 0;
  // The bounds as floats: the lowest is exact (0 or -2^k), the highest rounds up to 2^k,
  // so every x strictly below it truncates to a value that fits.
  constexpr F lo = static_cast<F>(std::numeric_limits<T>::lowest());
  constexpr F hi = static_cast<F>(std::numeric_limits<T>::max());
  if (x <= lo) return std::numeric_limits<T>::lowest();
  if (x >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(x);
}

// Rounds to nearest with halves away from zero, then saturates like saturate_trunc.
template <std::integral T, std::floating_point F>
constexpr T saturate_round(F x) {
  return saturate_trunc<T>(std::round(x));
}

// Floor, then saturates like saturate_trunc.
template <std::integral T, std::floating_point F>
constexpr T saturate_floor(F x) {
  return saturate_trunc<T>(std::floor(x));
}

}  // namespace koral
