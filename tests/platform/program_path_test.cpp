/*
 * Checks that program_path gives the absolute path of the running executable and that
 * program_folder gives its parent.
 */
#include "platform/program_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace koral {
namespace {

TEST(ProgramPath, IsTheRunningTestProgram) {
  const auto path = program_path();
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(*path));
  // The stem drops an extension, so the check also holds for a name ending in .exe.
  EXPECT_EQ(path->stem(), "platform_tests");
  EXPECT_EQ(program_folder(), path->parent_path());
}

}  // namespace
}  // namespace koral
