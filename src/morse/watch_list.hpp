// Morse module: the watch list, the operator's calls that always count as call signs, kept as
// one text of one call a line with "//" comments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace koral {

// The calls of the text, upper case, in the order of their lines; duplicates kept.
std::vector<std::string> parse_watch_list(std::string_view text);

// Takes lines off the front of lines up to and including the next one that holds a call, and
// gives that call; nothing once no line is left.
std::optional<std::string> next_watch_call(std::string_view& lines);

}  // namespace koral
