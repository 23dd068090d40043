/*
 * Runs pictures through encode_png and decode_png and checks both the pixels that come back and
 * the refusals. Good input comes from a computed pattern, or from stb's writer for the grey and
 * RGB files that a four-channel image cannot give. Damaged input is cut from a good file or put
 * together byte by byte, with checksums worked out here so that a wrong checksum is not the reason
 * for a refusal. Decoding refusals are told apart by a part of their Italian message.
 */
#include "platform/image/png.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <array>
#include <string>
#include <vector>

namespace koral {
namespace {

using ::testing::HasSubstr;

// Each channel has its own formula, so swapped channels, rows or columns show up as a difference.
// Pixel (1, 0) is 37, 1, 11, 254 and pixel (0, 1) is 1, 53, 11, 254; larger values wrap to a byte.
RgbaImage pattern(std::uint32_t width, std::uint32_t height) {
  RgbaImage image{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      image.pixels.push_back(static_cast<std::uint8_t>(x * 37 + y));
      image.pixels.push_back(static_cast<std::uint8_t>(y * 53 + x));
      image.pixels.push_back(static_cast<std::uint8_t>((x ^ y) * 11));
      image.pixels.push_back(static_cast<std::uint8_t>(255 - (x + y) % 256));
    }
  }
  return image;
}

// Callback for the writer: context is the output vector, and appending keeps the bytes in order
// even if they come in several pieces.
void append_bytes(void* context, void* data, int size) {
  auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

// A PNG with fewer channels, written by the codec's own writer.
std::vector<std::uint8_t> png_with_channels(int width, int height, int channels,
                                            const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> out;
  stbi_write_png_to_func(append_bytes, &out, width, height, channels, pixels.data(),
                         width * channels);
  return out;
}

// Bitwise CRC-32 as PNG chunks use it, low bit first. The term 0u - (crc & 1u) is all ones when
// the low bit is set and zero otherwise, so the polynomial is applied without a branch.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Most significant byte first, as PNG stores its numbers: 13 becomes 0, 0, 0, 13.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Signature and a header chunk that states a size, with no pixel data behind it.
std::vector<std::uint8_t> header_only_png(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> chunk{'I', 'H', 'D', 'R'};
  put_u32(chunk, width);
  put_u32(chunk, height);
  chunk.insert(chunk.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, no interlacing
  // The length counts the 4 + 4 + 5 data bytes without the type, while the checksum covers type
  // and data.
  put_u32(out, 13);
  out.insert(out.end(), chunk.begin(), chunk.end());
  put_u32(out, crc32(chunk.data(), chunk.size()));
  return out;
}

TEST(Png, PicturesComeBackAsTheyWereWritten) {
  for (const auto& [width, height] :
       std::vector<std::array<std::uint32_t, 2>>{{1, 1}, {3, 2}, {2, 3}, {37, 19}, {128, 128}}) {
    const RgbaImage image = pattern(width, height);
    const auto bytes = encode_png(image);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    const auto decoded = decode_png(bytes.value());
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded.value(), image) << width << " x " << height;
  }
}

TEST(Png, GreyAndColourPicturesWithoutAlphaDecodeAsOpaqueRgba) {
  const auto grey = decode_png(png_with_channels(2, 1, 1, {10, 200}));
  ASSERT_TRUE(grey.ok()) << grey.error();
  EXPECT_EQ(grey->pixels, (std::vector<std::uint8_t>{10, 10, 10, 255, 200, 200, 200, 255}));

  // Alpha that the file has is kept; 255 is filled in just where there is none.
  const auto grey_alpha = decode_png(png_with_channels(1, 1, 2, {90, 7}));
  ASSERT_TRUE(grey_alpha.ok()) << grey_alpha.error();
  EXPECT_EQ(grey_alpha->pixels, (std::vector<std::uint8_t>{90, 90, 90, 7}));

  const auto rgb = decode_png(png_with_channels(1, 2, 3, {1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(rgb.ok()) << rgb.error();
  EXPECT_EQ(rgb->width, 1u);
  EXPECT_EQ(rgb->height, 2u);
  EXPECT_EQ(rgb->pixels, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
}

// A small picture whose second data chunk states 0x4000000c bytes.
std::vector<std::uint8_t> chunk_past_the_end() {
  // The first data chunk keeps its framing: 16 bytes less the 4 of the type give the stated 12.
  // Behind the second length come just the type and 6 bytes.
  std::vector<std::uint8_t> out = header_only_png(3, 1);
  const std::vector<std::uint8_t> data{'I',  'D',  'A',  'T',  0x78, 0x9c, 0x63, 0x60,
                                       0x68, 0xf8, 0x0f, 0x00, 0x00, 0x00, 0x00, 0x00};
  put_u32(out, 12);
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, crc32(data.data(), data.size()));
  put_u32(out, 0x4000000c);
  out.insert(out.end(), {'I', 'D', 'A', 'T', 0x78, 0x9c, 0x02, 0x03, 0x01, 0x80});
  return out;
}

TEST(Png, DecodingRefusesWhatIsNotAWholePng) {
  const auto good = encode_png(pattern(16, 16)).value();
  // Another format the codec could read is still not a PNG.
  auto bmp = std::vector<std::uint8_t>{'B', 'M'};
  bmp.resize(70, 0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  // The signature takes 8 bytes and the header chunk 25, so 40 bytes end inside the chunk after
  // them. 16000 x 16000 x 4 is 1,024,000,000 bytes, while 20000 x 1 needs just 80,000 and must be
  // refused all the same.
  const Case cases[] = {
      {"nothing", {}, "non è un'immagine PNG"},
      {"a bitmap", bmp, "non è un'immagine PNG"},
      {"the signature alone", {good.begin(), good.begin() + 8}, "non leggibile"},
      {"the header without pixels", {good.begin(), good.begin() + 40}, "non leggibile"},
      {"half of the file", {good.begin(), good.begin() + good.size() / 2}, "non leggibile"},
      {"a size of nothing", header_only_png(0, 10), "non leggibile"},
      // Header sizes that would have the codec allocate a gigabyte before any pixel is read.
      {"16000 x 16000", header_only_png(16000, 16000), "troppo grande"},
      {"a row of 20000", header_only_png(20000, 1), "troppo grande"},
      // A data chunk that states a gigabyte in a file of a hundred bytes.
      {"a chunk longer than the file", chunk_past_the_end(), "oltre la fine del file"},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_png(c.bytes);
    ASSERT_FALSE(decoded.ok()) << c.what;
    EXPECT_THAT(decoded.error(), HasSubstr(c.message)) << c.what;
  }
}

TEST(Png, EncodingRefusesAnEmptyPictureAndPixelsThatDoNotMatchItsSize) {
  struct Case {
    const char* what;
    RgbaImage image;
  };
  RgbaImage short_pixels = pattern(4, 4);
  short_pixels.pixels.pop_back();
  RgbaImage long_pixels = pattern(4, 4);
  long_pixels.pixels.insert(long_pixels.pixels.end(), {1, 2, 3, 4});
  RgbaImage wrong_height = pattern(4, 4);
  wrong_height.height = 5;
  // A 4 x 4 picture holds 64 bytes; the changed ones hold 63, 68, and 64 where a height of 5 calls
  // for 80. In the last row 0x40000000 x 4 is 2^32, which wraps to 0 in 32 bits and would then
  // match the empty pixels.
  const Case cases[] = {
      {"no size", RgbaImage{}},
      {"no width", RgbaImage{0, 3, {}}},
      {"no height", RgbaImage{3, 0, {}}},
      {"a byte short", short_pixels},
      {"a pixel too many", long_pixels},
      {"a row short", wrong_height},
      {"a width past what a row can hold", RgbaImage{0x40000000u, 1, {}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(encode_png(c.image).ok()) << c.what;
}

}  // namespace
}  // namespace koral
