/*
 * Tells call signs from other decoded words by their shape alone. is_callsign strips the stray
 * ends, picks one part between slashes to judge, splits that part at its last digit and tests both
 * sides. A part that opens like a signal report is refused at the end.
 */
#include "morse/callsign.hpp"

#include <algorithm>
#include <array>

namespace koral {
namespace {

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter_or_digit(char c) { return is_letter(c) || is_digit(c); }

// The longest part between "/"; of equal parts the last, so that /P and similar are ignored.
std::string_view judged_part(std::string_view word) {
  std::string_view best;
  std::size_t start = 0;
  while (true) {
    // With no slash left the end is the word's size, so a trailing slash yields one last empty
    // part.
    const std::size_t end = std::min(word.find('/', start), word.size());
    const std::string_view part = word.substr(start, end - start);
    if (part.size() >= best.size()) best = part;
    if (end == word.size()) return best;
    start = end + 1;
  }
}

}  // namespace

std::string_view trim_call_punctuation(std::string_view word) {
  constexpr std::string_view stray = ".,?";
  const std::size_t first = word.find_first_not_of(stray);
  if (first == std::string_view::npos) return {};
  return word.substr(first, word.find_last_not_of(stray) - first + 1);
}

bool is_report(std::string_view text) {
  static constexpr std::array<std::string_view, 8> starts = {"5NN", "599", "579", "589",
                                                             "569", "559", "5N9", "59N"};
  if (text.size() < 3) return false;
  return std::find(starts.begin(), starts.end(), text.substr(0, 3)) != starts.end();
}

bool has_non_letter(std::string_view text) {
  return !std::all_of(text.begin(), text.end(), is_letter);
}

bool has_letter(std::string_view text) { return std::any_of(text.begin(), text.end(), is_letter); }

bool is_callsign(std::string_view word) {
  const std::string_view trimmed = trim_call_punctuation(word);
  if (trimmed.size() < 3 || trimmed.size() > 12) return false;
  const std::string_view part = judged_part(trimmed);
  if (part.size() < 3 || part.size() > 8) return false;
  if (!std::all_of(part.begin(), part.end(), is_letter_or_digit)) return false;
  // The test above covers the judged part alone; this one refuses punctuation such as "=" in the
  // other parts.
  if (!std::all_of(trimmed.begin(), trimmed.end(),
                   [](char c) { return is_letter_or_digit(c) || c == '/'; })) {
    return false;
  }
  if (!is_letter(part.back())) return false;
  const auto last_digit = std::find_if(part.rbegin(), part.rend(), is_digit);
  if (last_digit == part.rend()) return false;
  // The distance to rend counts places from 1, hence the minus 1: 2E0ABC gives 3 - 1 = 2, so
  // prefix 2E and suffix ABC.
  const std::size_t digit_at = static_cast<std::size_t>(part.rend() - last_digit) - 1;
  const std::string_view prefix = part.substr(0, digit_at);
  const std::string_view suffix = part.substr(digit_at + 1);
  if (prefix.empty() || prefix.size() > 3 || !has_letter(prefix)) return false;
  if (suffix.empty() || suffix.size() > 4 || has_non_letter(suffix)) return false;
  // 5N9K passes the shape tests with prefix 5N, digit 9 and suffix K, so reports need this test of
  // their own.
  return !is_report(part);
}

}  // namespace koral
