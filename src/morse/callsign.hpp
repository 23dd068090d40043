// Morse module: the word tests that tell call signs and signal reports among decoded words.
// They work on the decoder's alphabet (A-Z, digits, the table's punctuation); no case folding.
#pragma once

#include <string_view>

namespace koral {

// One to three characters of prefix holding a letter, a digit, one to four letters, optionally
// with "/" parts around it; stray ".", "," and "?" at the ends are ignored.
bool is_callsign(std::string_view word);

// Begins with 5NN, 599, 579, 589, 569, 559, 5N9 or 59N.
bool is_report(std::string_view text);

// The word without the ".", "," and "?" at its ends that is_callsign ignores.
std::string_view trim_call_punctuation(std::string_view word);

// A character outside A-Z.
bool has_non_letter(std::string_view text);

// A character in A-Z.
bool has_letter(std::string_view text);

}  // namespace koral
