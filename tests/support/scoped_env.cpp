/*
 * Saves a variable's value on construction and writes it back on destruction, with one helper
 * covering both platforms' calls.
 */
#include "support/scoped_env.hpp"

#include <cstdlib>
#include <utility>

namespace koral::test {

namespace {

void set_env(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // Here an empty value unsets the variable.
  _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
#endif
}

}  // namespace

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // Copied before set_env runs, since the pointer from getenv may not outlive the change. An unset
  // variable leaves old_ empty, so the destructor unsets it again.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  set_env(name_, value);
}

ScopedEnv::~ScopedEnv() { set_env(name_, old_); }

}  // namespace koral::test
