/*
 * Checks the start-up helpers by their visible results: the path picked from the arguments, the
 * folders left on disk and the fields of the window options. The folder tests build real
 * directories inside a temporary one, call the move and then look at what stands where. One test
 * also changes the current folder, which the whole process shares, and has to put it back before
 * it ends.
 */
#include "app/start_up.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/data_folder.hpp"
#include "app/settings.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace koral {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotArgument, IsThePathAfterTheFirstExactOption) {
  // The first argument equal to the option decides, and whatever follows it is the path, even a
  // second "--screenshot". With nothing after it there is no path.
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> path;
  } cases[] = {
      {{"koraldemin", "--screenshot", "shot.png"}, "shot.png"},
      {{"koraldemin", "--screenshot"}, std::nullopt},
      {{"koraldemin", "x", "--screenshot"}, std::nullopt},
      {{"koraldemin", "--screenshot", "--screenshot", "b.png"}, "--screenshot"},
      {{"koraldemin", "--Screenshot", "shot.png"}, std::nullopt},
      {{"koraldemin", "--screenshot=shot.png"}, std::nullopt},
      {{"koraldemin", "-v", "--screenshot", "a.png", "--screenshot", "b.png"}, "a.png"},
      {{"--screenshot", "own.png"}, "own.png"},  // the program's own path is scanned too
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(screenshot_path_from(c.args), c.path) << testing::PrintToString(c.args);
  }
}

class LegacyFolder : public testing::Test {
 protected:
  // Declared first because members are initialised in order and both paths below are built from
  // it.
  test::TempDir dir;
  fs::path data = dir / "KORALDEMIN";
  fs::path legacy = dir / "VorneLumis";
};

TEST_F(LegacyFolder, TakesThePlaceOfAMissingDataFolderWithAllItHolds) {
  fs::create_directories(legacy / "Recordings");
  dir.write("VorneLumis/settings.json", R"({"rec_folder": "/old/VorneLumis/Recordings"})");
  dir.write("VorneLumis/Recordings/a.wav", "RIFF");
  move_legacy_folder(data);
  EXPECT_FALSE(fs::exists(legacy));
  // The move leaves file contents alone, so a path saved in the settings still names the old
  // folder.
  EXPECT_EQ(test::read_file(data / "settings.json"),
            R"({"rec_folder": "/old/VorneLumis/Recordings"})");
  EXPECT_TRUE(fs::exists(data / "Recordings" / "a.wav"));
}

TEST_F(LegacyFolder, StaysWhenTheDataFolderExistsOrItIsNoFolder) {
  fs::create_directories(data);
  fs::create_directories(legacy);
  move_legacy_folder(data);
  EXPECT_TRUE(fs::is_directory(legacy));
  // Even an empty data folder blocks the move, and nothing is merged into it.
  EXPECT_TRUE(fs::is_empty(data));

  // With the data folder gone, only the legacy name being a plain file can prevent the move.
  fs::remove_all(data);
  fs::remove_all(legacy);
  dir.write("VorneLumis", "a file");
  move_legacy_folder(data);
  EXPECT_FALSE(fs::exists(data));
  EXPECT_TRUE(fs::is_regular_file(legacy));
}

// An empty APPDATA leaves a data folder without a parent: nothing can stand beside it, and the
// program's files go into it relative to the current folder.
TEST(DataFolderWithoutParent, MovesNothingAndSavesRelativeToTheCurrentFolder) {
  test::TempDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  // An empty parent joined with this name would lead to exactly this folder, so a move that
  // ignored the missing parent would show.
  fs::create_directories("VorneLumis");
  {
    test::ScopedEnv appdata("APPDATA", "");
    const fs::path folder = data_folder();
    EXPECT_EQ(folder, fs::path("KORALDEMIN"));
    EXPECT_FALSE(folder.has_parent_path());
    move_legacy_folder(folder);
    EXPECT_TRUE(fs::is_directory(dir / "VorneLumis"));
    save_settings(default_settings(folder), folder);
  }
  // A failed EXPECT carries on to this line; an ASSERT above would return early and leave later
  // tests in the temporary folder.
  fs::current_path(before);
  EXPECT_TRUE(fs::is_regular_file(dir / "KORALDEMIN" / "settings.json"));
}

TEST(MainWindowOptions, AreTheProgramsWindowWithItsIconAndTheScreenshotRunsLevel) {
  const WindowOptions normal = main_window_options(false);
  EXPECT_EQ(normal.title, "KORALDEMIN");
  EXPECT_EQ(normal.app_name, "KORALDEMIN");
  EXPECT_EQ(std::pair(normal.width, normal.height), std::pair(1360, 820));
  EXPECT_EQ(std::pair(normal.min_width, normal.min_height), std::pair(960, 560));
  // ASSERT, because the next lines dereference the optional.
  ASSERT_TRUE(normal.icon.has_value());
  EXPECT_EQ(std::pair(normal.icon->width, normal.icon->height), std::pair(128u, 128u));
  EXPECT_EQ(normal.icon->pixels.size(), 128u * 128u * 4u);
  EXPECT_TRUE(normal.focus_on_show);
  EXPECT_EQ(normal.level, WindowLevel::Normal);
  EXPECT_FALSE(normal.draw_while_hidden);

  // The screenshot run draws its frames whether or not its window can be seen.
  const WindowOptions shot = main_window_options(true);
  EXPECT_FALSE(shot.focus_on_show);
  EXPECT_EQ(shot.level, WindowLevel::AlwaysOnBottom);
  EXPECT_TRUE(shot.draw_while_hidden);
}

}  // namespace
}  // namespace koral
