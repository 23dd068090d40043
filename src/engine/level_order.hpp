// Receiver engine: the total order over levels and frequencies that the selections and sorts
// use. NaN levels and frequencies arise only from bad samples, yet a plain `<` over them breaks
// the contract of every standard selection and sort; here NaN sorts above every number.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <span>

namespace koral {

// Strict weak order: numbers by value (-inf lowest), then every NaN, all NaNs equivalent.
template <std::floating_point F>
constexpr bool nan_last_less(F a, F b) {
  return a < b || (!std::isnan(a) && std::isnan(b));
}

// The k-th smallest value (counting from 0) by that order; reorders values. k < values.size().
// The NaNs go to the back first, so that the selection itself compares numbers only.
inline float nth_smallest(std::span<float> values, std::size_t k) {
  const auto numbers_end =
      std::partition(values.begin(), values.end(), [](float x) { return !std::isnan(x); });
  const auto kth = values.begin() + static_cast<std::ptrdiff_t>(k);
  if (kth >= numbers_end) return *kth;
  std::nth_element(values.begin(), kth, numbers_end);
  return *kth;
}

}  // namespace koral
