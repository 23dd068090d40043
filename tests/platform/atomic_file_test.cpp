#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace koral {
namespace {

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(AtomicFile, CreatesAndReplacesAFileLeavingNothingElseBehind) {
  test::TempDir dir;
  const auto file = dir / "settings.json";
  const std::string first("{\n  \"a\": 1\n}\0x", 15);
  ASSERT_TRUE(write_file_atomically(file, first));
  EXPECT_EQ(test::read_file(file), first);

  ASSERT_TRUE(write_file_atomically(file, "[]"));
  EXPECT_EQ(test::read_file(file), "[]");
  ASSERT_TRUE(write_file_atomically(file, ""));
  EXPECT_EQ(test::read_file(file), "");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
}

TEST(AtomicFile, AFailedWriteLeavesTheFolderAsItWas) {
  test::TempDir dir;
  // The target is a folder: the rename over it fails after the temporary file was written.
  std::filesystem::create_directory(dir / "callsigns.json");
  EXPECT_FALSE(write_file_atomically(dir / "callsigns.json", "[]"));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"callsigns.json"});
  EXPECT_TRUE(std::filesystem::is_directory(dir / "callsigns.json"));

  const Status missing_folder = write_file_atomically(dir / "absent" / "x.json", "[]");
  ASSERT_FALSE(missing_folder);
  EXPECT_NE(missing_folder.error().find("x.json"), std::string::npos);
}

TEST(AtomicFile, ReadsRegularFilesWholeAndNothingElse) {
  test::TempDir dir;
  const std::string bytes("\xEF\xBB\xBF{\0}", 6);
  const auto file = dir.write("a.json", bytes);
  const Result<std::string> read = read_whole_file(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value(), bytes);

  EXPECT_FALSE(read_whole_file(dir / "missing.json"));
  EXPECT_FALSE(read_whole_file(dir.path()));
}

}  // namespace
}  // namespace koral
