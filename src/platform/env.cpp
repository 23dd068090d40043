#include "platform/env.hpp"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace koral {

std::optional<std::filesystem::path> env_path(const char* name) {
#ifdef _WIN32
  // The system's own block in its wide form: it keeps characters outside the ANSI code page,
  // and a variable set to an empty value, which the C library's copy drops.
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  SetLastError(ERROR_SUCCESS);
  const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::filesystem::path();
  }
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
  if (length >= size) return std::nullopt;
  value.resize(length);
  return std::filesystem::path(value);
#else
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
#endif
}

}  // namespace koral
