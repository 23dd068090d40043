// Morse module: the Unicode steps of the word handling (white space, upper case) on UTF-8
// text, done by ICU so that no case table is kept here.
#pragma once

#include <string>
#include <string_view>

namespace koral {

// The text without the Unicode white space at its ends; ill-formed bytes are not white space.
std::string_view trim_white_space(std::string_view text);

// Full upper-casing with the root locale, so one character may become several (ß gives SS).
// Ill-formed bytes become U+FFFD.
std::string to_upper(std::string_view text);

}  // namespace koral
