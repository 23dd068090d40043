/*
 * Checks the path queries, folder making and replacing rename on real files, in a temporary folder
 * that each test makes afresh. The two query tests describe names as table rows and hand them to
 * one shared checker. Results of make_folders and rename_replacing read as errors: false means
 * success, true means failure.
 */
#include "platform/file_system.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <system_error>

#include "support/temp_dir.hpp"

namespace koral {
namespace {

struct NameCase {
  const char* name;
  bool file, folder, taken;
};

// The EXPECT lines are the same for all rows, so the trace is what puts the row's name into a
// failure.
void check_names(const test::TempDir& dir, std::span<const NameCase> cases) {
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_file_at(dir / c.name), c.file);
    EXPECT_EQ(is_folder_at(dir / c.name), c.folder);
    EXPECT_EQ(name_taken(dir / c.name), c.taken);
  }
}

TEST(FileSystem, WhatANameHolds) {
  test::TempDir dir;
  dir.write("file", "x");
  std::filesystem::create_directory(dir / "folder");
  const NameCase cases[] = {
      {"file", true, false, true},
      {"folder", false, true, true},
      {"missing", false, false, false},
      {"file/below", false, false, false},
  };
  check_names(dir, cases);
}

// A link answers for what it leads to, except that a name holding a broken link is taken.
TEST(FileSystem, WhatANameHoldingALinkHolds) {
  test::TempDir dir;
  std::error_code ec;
  std::filesystem::create_symlink(dir / "missing", dir / "broken", ec);
  // The first link shows whether links can be made at all; the later create_symlink calls take no
  // error code and would throw.
  if (ec) GTEST_SKIP() << "this system makes no symbolic links for this user";
  dir.write("file", "x");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "file", dir / "to_file");
  std::filesystem::create_symlink(dir / "folder", dir / "to_folder");
  const NameCase cases[] = {
      {"to_file", true, false, true},
      {"to_folder", false, true, true},
      {"broken", false, false, true},
  };
  check_names(dir, cases);
}

TEST(FileSystem, MakesAFolderWithItsParentsOrSaysWhyNot) {
  test::TempDir dir;
  EXPECT_FALSE(make_folders(dir / "a" / "b" / "c"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b" / "c"));
  EXPECT_FALSE(make_folders(dir / "a"));  // there already
  dir.write("file", "x");
  // A file stands where a parent folder is needed, so failure must be reported.
  EXPECT_TRUE(make_folders(dir / "file" / "below"));
}

TEST(FileSystem, RenameReplacingTakesTheNewNamesPlace) {
  test::TempDir dir;
  const auto from = dir.write("a.wav", "first");
  const auto to = dir.write("b.wav", "second");
  EXPECT_FALSE(rename_replacing(from, to));
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(test::read_file(to), "first");
  // A rename that fails must leave the target as it was.
  EXPECT_TRUE(rename_replacing(dir / "missing.wav", to));
  EXPECT_EQ(test::read_file(to), "first");
}

}  // namespace
}  // namespace koral
