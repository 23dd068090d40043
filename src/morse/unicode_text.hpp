// Morse module: full Unicode upper-casing of UTF-8 text, done by ICU so that no case
// table is kept here.
#pragma once

#include <string>
#include <string_view>

namespace koral {

// Full upper-casing with the root locale, so one character may become several (ß gives SS).
// Ill-formed bytes become U+FFFD.
std::string to_upper(std::string_view text);

}  // namespace koral
