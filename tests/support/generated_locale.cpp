#include "support/generated_locale.hpp"

#include "support/child_process.hpp"

namespace koral::test {

GeneratedLocale::GeneratedLocale(const std::string& locale, const std::string& charmap)
    : name_(locale + "." + charmap) {
  const ProgramOutput result =
      run_program({"localedef", "-i", locale, "-f", charmap, (folder_ / name_).string()}, {},
                  std::chrono::seconds(120));
  log_ = result.status.describe() + "\n" + result.out;
  // localedef warns with a non-zero status about details of some sources; the compiled numeric
  // category is what the tests need.
  std::error_code ec;
  ready_ = std::filesystem::exists(folder_ / name_ / "LC_NUMERIC", ec);
}

}  // namespace koral::test
