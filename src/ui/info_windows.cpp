/*
 * Keeps palette values usable: NaN is caught first, because std::clamp would return it unchanged.
 */
#include "ui/info_windows.hpp"

#include <algorithm>
#include <cmath>

namespace koral {

float palette_in_range(const PaletteSlider& slider, float value, float otherwise) {
  if (std::isnan(value)) return otherwise;
  return std::clamp(value, slider.min, slider.max);
}

}  // namespace koral
