/*
 * Reads and changes the environment of the process, with one body for Windows and one for the
 * other systems. An empty optional means unset and is kept apart from an empty text, so that
 * ScopedEnv, which reads the old value before it sets the new one, can restore either state.
 * Objects for the same name must end in reverse order of their making.
 */
#include "support/scoped_env.hpp"

#include <cstdlib>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>

#include "platform/path_text.hpp"
#endif

namespace koral::test {

namespace {

#ifdef _WIN32
// The system's own environment block, which the program reads: unlike the C library's copy it
// can hold a variable set to an empty value. Names and values are UTF-8.
std::wstring wide(const std::string& text) { return utf8_to_path(text).value_or("").wstring(); }

std::optional<std::string> env_value_of(const std::string& name) {
  // A size of 0 comes for an unset variable and can come for an empty one; the error code, cleared
  // first, tells them apart.
  SetLastError(ERROR_SUCCESS);
  const DWORD size = GetEnvironmentVariableW(wide(name).c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  // The first call counts the closing zero and this one does not: "abc" gives 4, then 3.
  value.resize(GetEnvironmentVariableW(wide(name).c_str(), value.data(), size));
  return path_to_utf8(std::filesystem::path(value));
}

void set_env_of(const std::string& name, const std::optional<std::string>& value) {
  SetEnvironmentVariableW(wide(name).c_str(), value ? wide(*value).c_str() : nullptr);
}
#else
std::optional<std::string> env_value_of(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  // Copied, because a later setenv may change the text behind the pointer.
  return std::string(value);
}

void set_env_of(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}
#endif

}  // namespace

std::optional<std::string> env_value(const std::string& name) { return env_value_of(name); }

void set_env_value(const std::string& name, const std::optional<std::string>& value) {
  set_env_of(name, value);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), old_(env_value(name_)) {
  set_env_value(name_, value);
}

ScopedEnv::~ScopedEnv() { set_env_value(name_, old_); }

}  // namespace koral::test
