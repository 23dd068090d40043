/*
 * Folds a-z to capitals, then scans the code table for the first matching character.
 */
#include "morse/morse_table.hpp"

namespace koral {

std::optional<std::string_view> morse_pattern(char32_t c) {
  if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  for (const MorseCode& row : MORSE_CODES) {
    if (row.character == c) return row.pattern;
  }
  return std::nullopt;
}

}  // namespace koral
