// User interface: colours as the toolkit takes them (packed 32-bit, straight alpha), the
// dark/light pairs of the panels, and the conversion of premultiplied colours.
#pragma once

#include <cstdint>

namespace koral {

// Packed as the toolkit packs it: red in the lowest byte, alpha in the highest.
using Colour = std::uint32_t;

constexpr Colour rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
  return (a << 24) | (b << 16) | (g << 8) | r;
}

constexpr Colour rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return rgba(r, g, b); }

// The straight-alpha colour of a premultiplied one: each channel divided by the alpha,
// rounded, at most 255; a zero alpha is transparent black.
constexpr Colour from_premultiplied(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                    std::uint32_t a) {
  if (a == 0) return rgba(0, 0, 0, 0);
  const auto straight = [a](std::uint32_t c) {
    const std::uint32_t v = (c * 255 + a / 2) / a;
    return v > 255 ? 255u : v;
  };
  return rgba(straight(r), straight(g), straight(b), a);
}

// A colour of the dark theme and its light-theme counterpart.
struct ThemeColour {
  Colour dark;
  Colour light;

  constexpr Colour pick(bool dark_mode) const { return dark_mode ? dark : light; }
};

}  // namespace koral
