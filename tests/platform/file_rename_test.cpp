/*
 * Checks a rename that refuses to overwrite. The returned value is true on failure, so
 * EXPECT_FALSE means that the move was made, and the failing cases also check that the source kept
 * its content.
 */
#include "platform/file_rename.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"

namespace koral {
namespace {

TEST(RenameNoReplace, MovesAFileToAFreeName) {
  test::TempDir dir;
  const auto from = dir.write("a.wav", "first");
  std::filesystem::create_directory(dir / "sub");
  EXPECT_FALSE(rename_no_replace(from, dir / "sub" / "b.wav"));
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(test::read_file(dir / "sub" / "b.wav"), "first");
}

TEST(RenameNoReplace, NeverReplacesWhatTheNewNameHolds) {
  test::TempDir dir;
  const auto from = dir.write("a.wav", "first");
  const auto file = dir.write("b.wav", "second");
  std::filesystem::create_directory(dir / "folder.wav");
  // Both a file and a folder in the way must cause a refusal. Since the source survives the first
  // attempt, the same one serves for the second.
  for (const auto& to : {file, dir / "folder.wav"}) {
    SCOPED_TRACE(to.string());
    EXPECT_TRUE(rename_no_replace(from, to));
    EXPECT_EQ(test::read_file(from), "first");
  }
  EXPECT_EQ(test::read_file(file), "second");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.wav"));
}

TEST(RenameNoReplace, AMissingFileOrFolderFails) {
  test::TempDir dir;
  const auto from = dir.write("a.wav", "first");
  EXPECT_TRUE(rename_no_replace(dir / "missing.wav", dir / "b.wav"));
  // The folder "no" does not exist, and the rename must fail rather than create it.
  EXPECT_TRUE(rename_no_replace(from, dir / "no" / "b.wav"));
  EXPECT_EQ(test::read_file(from), "first");
}

}  // namespace
}  // namespace koral
