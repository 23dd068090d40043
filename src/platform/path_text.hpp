// Thin platform layer: paths to and from UTF-8, the encoding of every text the program keeps
// and shows. On Windows the conversions can fail on text that is not valid Unicode; here they
// give a value instead of throwing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace koral {

// The path as UTF-8; empty when it cannot be converted.
std::string path_to_utf8(const std::filesystem::path& path);

// The path as UTF-8 only when every character of it is valid Unicode: a converted path with a
// replaced character would name another file.
std::optional<std::string> path_to_exact_utf8(const std::filesystem::path& path);

// The path named by a UTF-8 text; nothing when the text cannot be converted.
std::optional<std::filesystem::path> utf8_to_path(std::string_view text);

}  // namespace koral
