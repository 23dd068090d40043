/*
 * Turns arbitrary bytes into well-formed UTF-8, trims Unicode white space and converts paths to
 * and from UTF-8. The repair in utf8_lossy comes first wherever the source is doubtful: trimming
 * relies on decode, which checks nothing itself. path_text sends the platform's own name through
 * the same repair.
 */
#include "wav/utf8_text.hpp"

#include <cstdint>
#include <exception>

namespace koral {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes one well-formed sequence.
char32_t decode(std::string_view seq) {
  const auto b0 = static_cast<unsigned char>(seq[0]);
  if (seq.size() == 1) return b0;
  // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 2, 3 or 4 bytes. E2 80 83 starts
  // with 2 and becomes 0x2003, an em space.
  char32_t c = b0 & (0x7F >> seq.size());
  for (std::size_t i = 1; i < seq.size(); ++i) c = (c << 6) | (seq[i] & 0x3F);
  return c;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Length of the sequence and the range of its second byte, which rules out overlong forms,
    // surrogates and values beyond U+10FFFF.
    std::size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    // Counts the leading bytes that could still belong to a valid sequence; 0 means that the first
    // byte cannot start one. For E2 82 41 it stops at 2: one replacement stands for E2 82, and 41
    // is then read afresh as "A".
    std::size_t good = len == 0 ? 0 : 1;
    if (good == 1 && i + 1 < bytes.size()) {
      const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
      if (b1 >= lo && b1 <= hi) {
        good = 2;
        while (good < len && i + good < bytes.size() &&
               is_continuation(static_cast<unsigned char>(bytes[i + good]))) {
          ++good;
        }
      }
    }
    if (len != 0 && good == len) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append(REPLACEMENT);
      // At least one byte is passed over, so the loop always ends.
      i += good == 0 ? 1 : good;
    }
  }
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    std::size_t len = 1;
    while (len < text.size() && is_continuation(static_cast<unsigned char>(text[len]))) ++len;
    if (!is_white_space(decode(text.substr(0, len)))) break;
    text.remove_prefix(len);
  }
  while (!text.empty()) {
    // From the back, the start of the last character is found by stepping over its continuation
    // bytes to the lead byte.
    std::size_t start = text.size() - 1;
    while (start > 0 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
    if (!is_white_space(decode(text.substr(start)))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

std::string path_text(const std::filesystem::path& path) {
  try {
    const std::u8string u8 = path.u8string();
    return utf8_lossy(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
  } catch (const std::exception&) {
    // A name that the platform cannot express in UTF-8 at all.
    return {};
  }
}

std::filesystem::path path_from_utf8(std::string_view text) {
  // The char8_t string tells the path constructor that the text is UTF-8; plain char would be read
  // in the platform's narrow encoding.
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace koral
