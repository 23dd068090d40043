/*
 * Checks the folder that is found for a path by walking up its parents, on a temporary folder
 * holding a real folder and a real file, since the answer depends on what exists on disk.
 */
#include "ui/file_dialogs.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace koral {
namespace {

TEST(NearestExistingFolder, TheFolderItselfElseItsNearestParentThatExists) {
  test::TempDir dir;
  const std::filesystem::path there = dir / "Recordings";
  std::filesystem::create_directories(there);
  const std::filesystem::path file = dir.write("notes.txt", "x");
  const struct {
    const char* name;
    std::filesystem::path path;
    // Empty when no parent exists either. A file is passed over like a missing name, since only a
    // folder can be the answer.
    std::optional<std::filesystem::path> start;
  } cases[] = {
      {"a folder that exists", there, there},
      {"one not made yet", dir / "KORALDEMIN" / "Recordings", dir.path()},
      {"a file's name: its folder", file, dir.path()},
      {"a name under a file", file / "x", dir.path()},
      {"nothing of it exists, relative", "nowhere/at/all", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(nearest_existing_folder(c.path), c.start) << c.name;
}

}  // namespace
}  // namespace koral
