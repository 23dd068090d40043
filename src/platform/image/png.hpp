// Thin platform layer over the image codec: PNG pictures to and from 8-bit RGBA.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/result.hpp"
#include "platform/shell/window_shell.hpp"

namespace koral {

// Any PNG the codec reads, as 8-bit RGBA; the failure says why it could not be decoded.
Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes);

// The PNG file's bytes of an RGBA picture (8 bits per channel); fails on an empty picture or
// one whose pixel count does not match its size.
Result<std::vector<std::uint8_t>> encode_png(const RgbaImage& image);

}  // namespace koral
