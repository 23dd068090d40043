// Any bytes given to the PNG decoder: a failure or a picture whose pixels match its size, which
// then comes back unchanged through the encoder. Nothing may crash or allocate far beyond the
// pictures the decoder accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/image/png.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = koral::decode_png(std::span(data, size));
  if (!decoded) return 0;
  const koral::RgbaImage& image = decoded.value();
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != std::size_t{image.width} * image.height * 4) {
    std::abort();
  }
  if (image.pixels.size() > (std::size_t{1} << 20)) return 0;
  const auto encoded = koral::encode_png(image);
  if (!encoded) std::abort();
  const auto again = koral::decode_png(encoded.value());
  if (!again || again.value() != image) std::abort();
  return 0;
}
