// Paths whose names hold text the system can or cannot write, in the system's own form.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/path_text.hpp"

namespace koral::test {

// The path named by UTF-8 text, on every system (a plain narrow string is the ANSI code page's
// on Windows).
inline std::filesystem::path utf8_path(std::string_view text) {
  return utf8_to_path(text).value_or(std::filesystem::path());
}

// A path that no Unicode text names: a Latin-1 byte where the system keeps bytes, half of a
// surrogate pair where it keeps UTF-16, between the two texts.
inline std::filesystem::path path_not_unicode(std::string_view before, std::string_view after) {
#ifdef _WIN32
  return std::filesystem::path(utf8_path(before).wstring() + L'\xD800' +
                               utf8_path(after).wstring());
#else
  return std::filesystem::path(std::string(before) + '\xE0' + std::string(after));
#endif
}

}  // namespace koral::test
