/*
 * Pins the Italian wording that system_error_text gives for failures, through both its
 * std::error_code and its int form. The first test provokes real failures in a temporary folder,
 * so it covers the codes the platform itself reports; the second passes chosen codes directly,
 * without having to fill a disk.
 */
#include "platform/system_error.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "support/temp_dir.hpp"

namespace koral {
namespace {

namespace fs = std::filesystem;

// What Windows reports for a name below a file and for a folder used as a file.
#ifdef _WIN32
constexpr const char* BELOW_A_FILE = "File o cartella inesistente";
constexpr const char* FOLDER_AS_FILE = "Permesso negato";
#else
constexpr const char* BELOW_A_FILE = "Non è una cartella";
constexpr const char* FOLDER_AS_FILE = "È una cartella";
#endif

TEST(SystemError, FailuresOfTheFileSystemReadInItalian) {
  test::TempDir dir;
  const fs::path file = dir.write("file", "x");
  fs::create_directory(dir / "folder");
#ifndef _WIN32
  // Windows makes symbolic links only for administrators or in its developer mode.
  fs::create_symlink("loop", dir / "loop");
#endif
  // Each row holds a label for the trace, an operation that must fail and the text its error must
  // give. The lambdas borrow dir and file, which outlive the table.
  const struct {
    const char* name;
    std::function<void(std::error_code&)> fail;
    const char* text;
  } cases[] = {
      {"missing", [&](std::error_code& ec) { (void)fs::file_size(dir / "missing", ec); },
       "File o cartella inesistente"},
      {"exists", [&](std::error_code& ec) { fs::create_directory(file, ec); },
       "Il file esiste già"},
      {"below a file", [&](std::error_code& ec) { fs::create_directory(file / "sub", ec); },
       BELOW_A_FILE},
      {"a folder", [&](std::error_code& ec) { fs::resize_file(dir / "folder", 0, ec); },
       FOLDER_AS_FILE},
#ifndef _WIN32
      {"a link loop", [&](std::error_code& ec) { (void)fs::status(dir / "loop" / "x", ec); },
       "Troppi livelli di collegamenti simbolici"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    c.fail(ec);
    // An operation that succeeded would leave no error to word, so the test ends there.
    ASSERT_TRUE(ec);
    EXPECT_EQ(system_error_text(ec), c.text);
  }
}

TEST(SystemError, ErrnoValuesAndOtherErrors) {
  EXPECT_EQ(system_error_text(static_cast<int>(std::errc::no_space_on_device)),
            "Spazio esaurito sul dispositivo");
  EXPECT_EQ(system_error_text(static_cast<int>(std::errc::file_too_large)), "File troppo grande");
  EXPECT_EQ(system_error_text(std::make_error_code(std::errc::permission_denied)),
            "Permesso negato");
  // Rare failures read as the system words them.
  const std::error_code other = std::make_error_code(std::errc::broken_pipe);
  // Compared with message() instead of a literal, since that wording differs between systems.
  EXPECT_EQ(system_error_text(other), other.message());
  // A default error_code has the value 0, which means success, yet it still gets the general
  // input/output text.
  EXPECT_EQ(system_error_text(std::error_code()), "Errore di ingresso/uscita");
}

}  // namespace
}  // namespace koral
