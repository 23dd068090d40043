// A locale compiled for the test into a folder of its own (glibc's localedef), so that a test
// can run in the user's language without any locale installed system-wide: point LOCPATH at
// folder() and LANG or LC_ALL at name().
#pragma once

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace koral::test {

class GeneratedLocale {
 public:
  // `locale` and `charmap` as localedef names them: "it_IT", "UTF-8".
  GeneratedLocale(const std::string& locale, const std::string& charmap);

  bool ready() const { return ready_; }
  std::string log() const { return log_; }
  const std::filesystem::path& folder() const { return folder_.path(); }
  // "it_IT.UTF-8"
  const std::string& name() const { return name_; }

 private:
  TempDir folder_;
  std::string name_;
  std::string log_;
  bool ready_ = false;
};

}  // namespace koral::test
