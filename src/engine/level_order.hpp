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
inline float nth_smallest(std::span<float> values, std::size_t k) {
  const auto kth = values.begin() + static_cast<std::ptrdiff_t>(k);
  std::nth_element(values.begin(), kth, values.end(), nan_last_less<float>);
  return *kth;
}

}  // namespace koral
