// The program's status bar as a user reads it on a picture of the window.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>

#include "platform/shell/window_shell.hpp"
#include "ui/colour.hpp"

namespace koral::test {

// Whether the status bar's first item (what the engine does) is drawn in `colour`. Text is
// smoothed at its edges, so its pixels lie between the bar's background (the commonest colour
// there) and the text's colour; the fullest of them lie near the colour itself.
inline bool status_drawn_in(const RgbaImage& shot, Colour colour) {
  if (shot.width < 80 || shot.height < 30) return false;
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = shot.pixels.data() + (std::size_t{y} * shot.width + x) * 4;
    return std::array<std::uint8_t, 3>{p[0], p[1], p[2]};
  };
  const auto each = [&](auto&& f) {
    for (std::uint32_t y = shot.height - 30; y < shot.height; ++y) {
      for (std::uint32_t x = 0; x < 80; ++x) f(pixel(x, y));
    }
  };
  std::map<std::array<std::uint8_t, 3>, int> counts;
  each([&](const std::array<std::uint8_t, 3>& p) { ++counts[p]; });
  const auto background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                          })->first;
  const double want[3] = {static_cast<double>(colour & 0xFF),
                          static_cast<double>((colour >> 8) & 0xFF),
                          static_cast<double>((colour >> 16) & 0xFF)};
  int full = 0;
  each([&](const std::array<std::uint8_t, 3>& p) {
    double along = 0.0, length = 0.0;
    for (int c = 0; c < 3; ++c) {
      along += (p[c] - background[c]) * (want[c] - background[c]);
      length += (want[c] - background[c]) * (want[c] - background[c]);
    }
    const double t = along / length;
    double off = 0.0;
    for (int c = 0; c < 3; ++c) {
      const double d = p[c] - background[c] - t * (want[c] - background[c]);
      off += d * d;
    }
    if (t > 0.8 && std::sqrt(off) < 12.0) ++full;
  });
  return full >= 5;
}

}  // namespace koral::test
