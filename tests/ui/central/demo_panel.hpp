// The central panel of the tests: 1360 points wide below a 60-point-high toolbar, 630 points
// tall (its middle at 375), on the demonstration slice.
#pragma once

#include "ui/central/layout.hpp"

namespace koral::test {

inline constexpr Slice DEMO_SLICE{
    .span = 96000.0, .centre = 7030000.0, .lo = 6982000.0, .hi = 7078000.0};
inline constexpr Rect DEMO_PANEL{0.0f, 60.0f, 1360.0f, 690.0f};

inline CentralLayout demo_layout(double centre = 7024180.0, double hz_per_px = 15.0) {
  return central_layout(DEMO_PANEL, centre, hz_per_px, DEMO_SLICE);
}

}  // namespace koral::test
