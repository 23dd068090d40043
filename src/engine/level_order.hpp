// Receiver engine: the total order over levels and frequencies that the selections and sorts
// use. NaN levels and frequencies arise only from bad samples, yet a plain `<` over them breaks
// the contract of every standard selection and sort; here NaN sorts above every number.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <limits>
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

// The same k-th smallest of values, where `below` of them lie at or below `level` and k >= below:
// for a number, it is the (k - below)-th of the values above the level, so only those are copied
// into `work` (at least as long as values) and selected from. Where many of them lie at or below
// the level, that is much less work.
inline float nth_smallest_above(std::span<const float> values, float level, std::size_t below,
                                std::size_t k, std::span<float> work) {
  if (std::isnan(level)) {
    std::copy(values.begin(), values.end(), work.begin());
    return nth_smallest(work.first(values.size()), k);
  }
  std::size_t above = 0;
  for (const float x : values) {
    work[above] = x;
    above += static_cast<std::size_t>(x > level);  // a NaN is never above
  }
  const std::size_t rank = k - below;
  // Fewer numbers than k + 1: the k-th is a NaN.
  if (rank >= above) return std::numeric_limits<float>::quiet_NaN();
  const auto kth = work.begin() + static_cast<std::ptrdiff_t>(rank);
  std::nth_element(work.begin(), kth, work.begin() + static_cast<std::ptrdiff_t>(above));
  return *kth;
}

}  // namespace koral
