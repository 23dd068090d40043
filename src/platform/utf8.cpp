/*
 * Trims Unicode white space from both ends of a text and turns arbitrary bytes into well-formed
 * UTF-8. Trimming decodes whole characters and returns a view into the caller's text, so the
 * result must not outlive that text. The lossy conversion scans by itself, because it needs the
 * length of the good part of a broken sequence.
 */
#include "platform/utf8.hpp"

namespace koral {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // A malformed byte decodes as U+FFFD, which is not white space.
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_unicode_white_space(decode_utf8(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    // A UTF-8 sequence has at most four bytes, so the walk back to a lead byte passes at most
    // three continuation bytes.
    while (start > begin && end - start < 4 &&
           is_continuation(static_cast<unsigned char>(text[start]))) {
      --start;
    }
    std::size_t next = start;
    // The character must also end exactly at end: in the bytes 78 C2 A0 80, decoding from C2 gives
    // a no-break space that stops before the stray 80, so nothing is trimmed.
    if (!is_unicode_white_space(decode_utf8(text, next)) || next != end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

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
    // Counts the bytes that still fit a valid sequence; 0 means that b cannot start one.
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
      // E2 82 41 gives one replacement for the first two bytes, and 41 is then read afresh. The
      // minimum step of one keeps the loop moving.
      i += good == 0 ? 1 : good;
    }
  }
  return out;
}

}  // namespace koral
