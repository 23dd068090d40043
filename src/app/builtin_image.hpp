// Start-up: the program's built-in picture, a 128 x 128 RGBA PNG file: the window's icon and
// the logo of the about box.
#pragma once

#include <cstdint>
#include <span>

namespace koral {

std::span<const std::uint8_t> builtin_png();

}  // namespace koral
