#include "platform/path_text.hpp"

namespace koral {

std::string path_to_utf8(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (...) {
    return {};
  }
}

std::optional<std::filesystem::path> utf8_to_path(std::string_view text) {
  try {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace koral
