#include "platform/image/png.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <memory>
#include <string>

namespace koral {

namespace {

constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The codec allocates the whole picture from the size in the file's header before it has read
// a single pixel, so a few bytes could ask for gigabytes; pictures past these bounds are refused.
constexpr std::uint32_t MAX_SIDE = 16384;
// 67,108,864 pixels, or 256 MiB as RGBA: 8192 × 8192 just fits, while 16384 × 16384 passes the
// side limit and is refused here.
constexpr std::uint64_t MAX_PIXELS = std::uint64_t{1} << 26;

// The codec grows its buffer to a data chunk's stated length before reading it, so a chunk that
// claims more bytes than the file holds could ask for gigabytes: such a file is refused first.
bool chunks_fit(std::span<const std::uint8_t> bytes) {
  std::size_t at = PNG_SIGNATURE.size();
  while (bytes.size() - at >= 8) {
    const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) |
                                 (std::uint32_t{bytes[at + 1]} << 16) |
                                 (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    const std::size_t rest = bytes.size() - at - 8;
    if (length > rest || rest - length < 4) return false;  // its data and its check sum
    const bool end = std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), "IEND");
    if (end) return true;
    at += 12 + std::size_t{length};
  }
  return true;  // what is left is too short for a chunk: the codec says so
}

std::string codec_reason() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr ? reason : "errore sconosciuto";
}

// Write callback of the codec: context is encode_png's output vector, and each chunk goes on its
// end.
void append_bytes(void* context, void* data, int size) {
  if (size <= 0) return;
  auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < PNG_SIGNATURE.size() ||
      !std::equal(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end(), bytes.begin())) {
    return Failure{"non è un'immagine PNG"};
  }
  if (bytes.size() > static_cast<std::size_t>(INT_MAX))
    return Failure{"immagine PNG troppo grande"};
  if (!chunks_fit(bytes))
    return Failure{"immagine PNG non leggibile: un blocco va oltre la fine del file"};
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0) {
    return Failure{"immagine PNG non leggibile: " + codec_reason()};
  }
  if (width <= 0 || height <= 0 || static_cast<std::uint32_t>(width) > MAX_SIDE ||
      static_cast<std::uint32_t>(height) > MAX_SIDE ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MAX_PIXELS) {
    return Failure{"immagine PNG troppo grande: " + std::to_string(width) + " × " +
                   std::to_string(height)};
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4), stbi_image_free);
  if (!pixels) return Failure{"immagine PNG non leggibile: " + codec_reason()};

  RgbaImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  const std::size_t size = std::size_t{image.width} * image.height * 4;
  image.pixels.assign(pixels.get(), pixels.get() + size);
  return image;
}

Result<std::vector<std::uint8_t>> encode_png(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0) return Failure{"immagine vuota"};
  // The row stride passed below, width * 4, is an int and must not overflow.
  if (image.width > static_cast<std::uint32_t>(INT_MAX / 4) ||
      image.height > static_cast<std::uint32_t>(INT_MAX)) {
    return Failure{"immagine troppo grande"};
  }
  if (image.pixels.size() != std::size_t{image.width} * image.height * 4) {
    return Failure{"i pixel dell'immagine non corrispondono alle sue dimensioni"};
  }
  std::vector<std::uint8_t> out;
  const int width = static_cast<int>(image.width);
  if (stbi_write_png_to_func(append_bytes, &out, width, static_cast<int>(image.height), 4,
                             image.pixels.data(), width * 4) == 0) {
    return Failure{"codifica PNG non riuscita"};
  }
  return out;
}

}  // namespace koral
