#include "platform/file_system.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"

namespace koral {
namespace {

// What each question answers for every kind of name: a link answers for what it leads to,
// except that a name holding a broken link is taken.
TEST(FileSystem, WhatANameHolds) {
  test::TempDir dir;
  dir.write("file", "x");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "file", dir / "to_file");
  std::filesystem::create_symlink(dir / "folder", dir / "to_folder");
  std::filesystem::create_symlink(dir / "missing", dir / "broken");
  struct Case {
    const char* name;
    bool file, folder, taken;
  };
  const Case cases[] = {
      {"file", true, false, true},        {"folder", false, true, true},
      {"to_file", true, false, true},     {"to_folder", false, true, true},
      {"broken", false, false, true},     {"missing", false, false, false},
      {"file/below", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_file_at(dir / c.name), c.file);
    EXPECT_EQ(is_folder_at(dir / c.name), c.folder);
    EXPECT_EQ(name_taken(dir / c.name), c.taken);
  }
}

TEST(FileSystem, MakesAFolderWithItsParentsOrSaysWhyNot) {
  test::TempDir dir;
  EXPECT_FALSE(make_folders(dir / "a" / "b" / "c"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b" / "c"));
  EXPECT_FALSE(make_folders(dir / "a"));  // there already
  dir.write("file", "x");
  EXPECT_TRUE(make_folders(dir / "file" / "below"));
}

TEST(FileSystem, RenameReplacingTakesTheNewNamesPlace) {
  test::TempDir dir;
  const auto from = dir.write("a.wav", "first");
  const auto to = dir.write("b.wav", "second");
  EXPECT_FALSE(rename_replacing(from, to));
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(test::read_file(to), "first");
  EXPECT_TRUE(rename_replacing(dir / "missing.wav", to));
  EXPECT_EQ(test::read_file(to), "first");
}

}  // namespace
}  // namespace koral
