/*
 * Converts between native paths and UTF-8, turning exceptions into empty results; the exact
 * variant checks the native text before it converts or copies it.
 */
#include "platform/path_text.hpp"

#include "platform/utf8.hpp"

namespace koral {

std::string path_to_utf8(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (...) {
    return {};
  }
}

std::optional<std::string> path_to_exact_utf8(const std::filesystem::path& path) {
  const auto& native = path.native();
#ifdef _WIN32
  // UTF-16: a surrogate must be one half of a pair.
  for (std::size_t i = 0; i < native.size(); ++i) {
    const unsigned c = native[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < native.size() && native[i + 1] >= 0xDC00 &&
        native[i + 1] <= 0xDFFF) {
      // Steps over the low half too, which would otherwise be refused as unpaired on the next
      // turn: D83D DE00 passes as one character.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return path_to_utf8(path);
#else
  const std::string_view bytes(native);
  for (std::size_t i = 0; i < bytes.size();) {
    // A length of 0 marks bytes that form no valid sequence, and one such place refuses the whole
    // path.
    const std::size_t n = utf8_sequence_length(bytes, i);
    if (n == 0) return std::nullopt;
    i += n;
  }
  return std::string(bytes);
#endif
}

std::optional<std::filesystem::path> utf8_to_path(std::string_view text) {
  try {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace koral
