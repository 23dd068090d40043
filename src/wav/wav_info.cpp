/*
 * Converts between the bytes of an INFO list and tag/value entries, and interprets the values for
 * frequency and time. Reading goes through read_info_entries, whose entries wav_qrg_hz then
 * searches; info_list_body builds the same layout for writing. Numbers are parsed with
 * std::from_chars, so the locale has no influence.
 */
#include "wav/wav_info.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>

#include "platform/utc.hpp"
#include "platform/utf8.hpp"

namespace koral {
namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::uint32_t u32_at(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  // Taken from the highest byte down, which reads little-endian on any host: 1A 00 00 00 gives 26.
  // The caller makes sure that four bytes are there.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

void append_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string info_text(std::string_view bytes, bool strip_nuls) {
  std::string text = utf8_lossy(bytes);
  // The NULs go before the white space, because a NUL is not white space and would shield the
  // blanks in front of it from trimming.
  if (strip_nuls) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
  }
  return std::string(trim_white_space(text));
}

}  // namespace

std::optional<double> wav_qrg_hz(const std::vector<InfoEntry>& info) {
  for (const InfoEntry& entry : info) {
    // The first QRG entry decides: when its value is unusable, later ones are not tried.
    if (!equals_ignoring_ascii_case(entry.tag, "QRG")) continue;
    // Units and separators fall away, so "7.030 MHz" is parsed as 7.030. A text with two points,
    // such as "1.2.3", leaves a rest after parsing and is refused.
    const std::string digits = qrg_digits(entry.value);
    double value = 0.0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, std::chars_format::fixed);
    // A number too long for a double is no frequency either.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    // 14.074, 14074 and 14074000 all give 14074000 Hz.
    const double hz = value < 1000.0     ? value * 1000000.0
                      : value < 100000.0 ? value * 1000.0
                                         : value;
    // No receiver tunes to 0 Hz or beyond 10 GHz: such a value names no centre.
    if (!(hz > 0.0 && hz <= WAV_QRG_MAX_HZ)) return std::nullopt;
    return hz;
  }
  return std::nullopt;
}

std::string qrg_digits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (is_digit(c) || c == '.') out.push_back(c);
  }
  return out;
}

std::vector<std::int64_t> qtr_numbers(std::string_view text) {
  std::vector<std::int64_t> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_digit(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_digit(text[end])) ++end;
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + end, value);
    if (ec == std::errc()) numbers.push_back(value);
    i = end;
  }
  return numbers;
}

std::string qtr_text(std::uint64_t unix_seconds) {
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Limited before the cast, since a larger count would turn into a negative time.
  const UtcDateTime t = utc_from_unix(static_cast<std::int64_t>(std::min(unix_seconds, max)));
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u",
                static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

void read_info_entries(std::string_view body, std::uint32_t declared_size,
                       std::vector<InfoEntry>& out) {
  // Twelve bytes are "INFO" and the tag and size of one entry; a smaller list cannot hold any.
  if (body.size() < 4 || body.substr(0, 4) != "INFO" || declared_size < 12) return;
  // Kept in 64 bits, so that a size field near 4 GiB cannot wrap it back to an earlier entry.
  std::uint64_t at = 4;
  while (at + 8 <= body.size()) {
    const std::uint32_t len = u32_at(body, at + 4);
    // Ends with the body when the size field claims more than was read.
    const std::string_view value = body.substr(at + 8, len);
    out.push_back({info_text(body.substr(at, 4), false), info_text(value, true)});
    // Values start on even offsets: one of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + std::uint64_t{len} + (len & 1);
  }
}

std::string info_list_body(const std::vector<InfoEntry>& info) {
  std::string body = "INFO";
  for (const InfoEntry& entry : info) {
    std::string id = entry.tag.substr(0, 4);
    id.resize(4, ' ');
    body += id;
    // The size counts the closing NUL but not the padding: "7100" is stored with size 5 and takes
    // 6 bytes.
    const auto n = static_cast<std::uint32_t>(entry.value.size() + 1);
    append_u32(body, n);
    body += entry.value;
    body.push_back('\0');
    if (n % 2 == 1) body.push_back('\0');
  }
  return body;
}

}  // namespace koral
