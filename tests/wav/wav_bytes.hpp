// Hand-made WAV files for the tests: little-endian fields and RIFF chunks, written out byte by
// byte so that a test states the layout it expects.
#pragma once

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/iq_block.hpp"
#include "wav/wav_info.hpp"

namespace koral {

inline void PrintTo(const InfoEntry& e, std::ostream* os) {
  *os << e.tag << "=\"" << e.value << '"';
}

}  // namespace koral

namespace koral::test {

inline std::string le16(std::uint16_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

inline std::string le24(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>((v >> 16) & 0xFF)};
}

inline std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// Frames whose I is written as the 24-bit values first, first + 1, ... and whose Q is -I.
inline IqBlock counting_block(int first, int n) {
  IqBlock b;
  for (int i = first; i < first + n; ++i) {
    const float x = (static_cast<float>(i) + 0.5f) / 8388607.0f;
    b.emplace_back(x, -x);
  }
  return b;
}

// One chunk with its pad byte when the body is odd; `size` overrides the size field.
inline std::string chunk(std::string_view id, std::string_view body, std::int64_t size = -1) {
  std::string out(id);
  out +=
      le32(size < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(size));
  out += body;
  if (body.size() % 2 == 1) out.push_back('\0');
  return out;
}

inline std::string riff(std::string_view chunks) {
  return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" +
         std::string(chunks);
}

// The 16-byte "fmt " body; block align and byte rate as a writer would set them.
inline std::string fmt_body(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                            std::uint16_t bits) {
  const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
  return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

// WAVE_FORMAT_EXTENSIBLE: the sub-format identifier starts with the effective tag.
inline std::string extensible_fmt_body(std::uint16_t channels, std::uint32_t rate,
                                       std::uint16_t bits, std::uint16_t sub_format) {
  return fmt_body(0xFFFE, channels, rate, bits) + le16(22) + le16(bits) + le32(3) +
         le16(sub_format) +
         std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

inline std::string float_bytes(float f) { return le32(std::bit_cast<std::uint32_t>(f)); }

}  // namespace koral::test
