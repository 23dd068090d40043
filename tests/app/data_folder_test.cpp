/*
 * Checks how data_folder() picks its base from APPDATA, then HOME, then the current folder, while
 * ScopedEnv holds each variable at a chosen value within a scope.
 */
#include "app/data_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/scoped_env.hpp"

namespace koral {
namespace {

TEST(DataFolder, TakesAppdataThenHomeThenTheCurrentFolder) {
  using std::filesystem::path;
  // nullopt and an empty string are different cases: an empty APPDATA still wins over HOME and
  // leaves the bare relative path KORALDEMIN.
  const struct {
    std::optional<std::string> appdata;
    std::optional<std::string> home;
    path expected;
  } cases[] = {
      {"/tmp/roaming", "/home/op", path("/tmp/roaming") / "KORALDEMIN"},
      {std::nullopt, "/home/op", path("/home/op") / ".config" / "KORALDEMIN"},
      {std::nullopt, std::nullopt, path(".") / "KORALDEMIN"},
      {"", "/home/op", path("KORALDEMIN")},
      {std::nullopt, "", path(".config") / "KORALDEMIN"},
  };
  for (const auto& c : cases) {
    test::ScopedEnv appdata("APPDATA", c.appdata);
    test::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(data_folder(), c.expected) << c.expected;
  }
}

TEST(DataFolder, FollowsTheEnvironmentAtEachCallAndCreatesNothing) {
  test::ScopedEnv appdata("APPDATA", "/nonexistent/a");
  EXPECT_EQ(data_folder(), std::filesystem::path("/nonexistent/a/KORALDEMIN"));
  {
    // A path remembered from the first call would still end in a/KORALDEMIN here.
    test::ScopedEnv changed("APPDATA", "/nonexistent/b");
    EXPECT_EQ(data_folder(), std::filesystem::path("/nonexistent/b/KORALDEMIN"));
  }
  EXPECT_FALSE(std::filesystem::exists("/nonexistent"));
}

}  // namespace
}  // namespace koral
