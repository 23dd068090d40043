#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_explorer.hpp"
#include "platform/path_text.hpp"
#include "support/argument_file.hpp"
#include "support/temp_dir.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// A copy of the argument echo in a folder of its own, where it writes what it was given.
class FakeExplorer {
 public:
  FakeExplorer() { std::filesystem::copy_file(KORAL_ARGUMENT_ECHO, program()); }

  std::filesystem::path program() const { return folder_ / "explorer.exe"; }

  // The arguments of its run, once it has made one.
  std::optional<std::vector<std::string>> arguments(std::chrono::seconds limit = 30s) const {
    return test::wait_for_arguments(folder_ / "args", limit);
  }

 private:
  test::TempDir folder_;
};

TEST(FileExplorer, EveryPathArrivesAsOneArgumentUnchanged) {
  // The system splits a command line at spaces and reads backslashes before a quotation mark
  // as escapes; a folder's path ends in one.
  const char* cases[] = {
      "C:\\Programmi\\KORALDEMIN\\Manuale-KORALDEMIN.html",
      "C:\\Dati utente\\Cartella con spazi",
      "C:\\Dati utente\\Cartella con spazi\\",
      "C:\\\\server\\share\\\\",
      "-Cartella che sembra un'opzione",
      "C:\\Registrazioni \xc3\xa8 \xce\xa9 \xe6\x9d\xb1\xe4\xba\xac",
      "a\\\"b",
      "",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    FakeExplorer explorer;
    ASSERT_TRUE(start_with_one_argument(explorer.program(), *utf8_to_path(text)));
    EXPECT_THAT(explorer.arguments(), ::testing::Optional(ElementsAre(std::string(text))));
  }
}

TEST(FileExplorer, WithoutTheProgramNothingStarts) {
  test::TempDir empty;
  EXPECT_FALSE(start_with_one_argument(empty / "explorer.exe", empty.path()));
}

}  // namespace
}  // namespace koral
