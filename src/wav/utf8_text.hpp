// WAV files: the text rules of their metadata and of the names of the files written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace koral {

// Bytes read as UTF-8: every maximal ill-formed subsequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Without the Unicode white space at both ends; `text` must be well-formed UTF-8.
std::string_view trim_white_space(std::string_view text);

// A path's text as UTF-8, invalid characters replaced.
std::string path_text(const std::filesystem::path& path);

// A UTF-8 text as a path, whatever the platform's own encoding of paths.
std::filesystem::path path_from_utf8(std::string_view text);

}  // namespace koral
