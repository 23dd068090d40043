#include "platform/env.hpp"

#include <cstdlib>
#include <string>

namespace koral {

std::optional<std::filesystem::path> env_path(const char* name) {
#ifdef _WIN32
  // The wide form keeps characters outside the ANSI code page.
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide.c_str());
#else
  const char* value = std::getenv(name);
#endif
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace koral
