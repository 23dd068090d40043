// An environment variable set or unset for the life of the object, then put back as it was.
#pragma once

#include <optional>
#include <string>

namespace koral::test {

// The variable's value (UTF-8), nothing when it is not set.
std::optional<std::string> env_value(const std::string& name);
// Sets the variable, or unsets it for a value of nothing.
void set_env_value(const std::string& name, const std::optional<std::string>& value);

class ScopedEnv {
 public:
  // A value of nothing unsets the variable.
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace koral::test
