// The program's own files in a real data folder, from the start that loads them to the saves of
// the running window: what did not load is kept, what cannot be saved is said.
#include "ui/data_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/settings.hpp"
#include "engine/call_list.hpp"
#include "engine_wait.hpp"
#include "platform/atomic_file.hpp"
#include "support/data_file_texts.hpp"
#include "support/gui/fake_shell.hpp"
#include "support/plain_user.hpp"
#include "support/pulse_server.hpp"
#include "support/temp_dir.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

Result<OpenedSource> no_source(const StartParams&) { return Failure{"nessuna sorgente"}; }

class DataFiles : public testing::Test {
 protected:
  test::NoSoundServer no_sound;
  test::TempDir dir;
  test::HeadlessGui gui;
  test::FakeShell shell;

  std::unique_ptr<App> make(SourceFactory factory = no_source) {
    return make_app(shell, AppOptions{.data_dir = dir.path(), .open_source = std::move(factory)});
  }
  // Started by a user who may not pass over the files' permission bits.
  std::unique_ptr<App> make_as_user() {
    std::unique_ptr<App> app;
    EXPECT_TRUE(test::as_plain_user([&] { app = make(); }));
    return app;
  }
  // The next automatic save, whatever the clock says.
  static void autosave_now(App& app) { autosave(app, app.last_autosave + AUTOSAVE_PERIOD + 1ms); }
};

std::string kept_text(const std::string& name) {
  return name + " non leggibile: conservato come " + name + ".bak";
}

// A file found at start that does not load (breaking a rule, too large, or one the user may
// not read then) is kept as its ".bak" at once and said on the status line; the saves then
// write the file afresh, and the backup stays. A backup made earlier is replaced.
TEST_F(DataFiles, AFileThatDidNotLoadAtStartIsKeptAsItsBakAndSaid) {
  Settings watching = default_settings(dir.path());
  watching.watch_list = std::string(DATA_FILE_MAX_BYTES, 'K');
  const std::string many_calls = test::call_list_longer_than(DATA_FILE_MAX_BYTES, 1);
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
    bool unreadable;  // to the user, until the app has started
  };
  const Case cases[] = {
      {"settings breaking a rule", "settings.json", "{\"mute\":tru", false},
      {"settings too large", "settings.json", settings_json(watching), false},
      {"settings unreadable at start", "settings.json", R"({"mute":true})", true},
      {"calls breaking a rule", "callsigns.json", "[{]", false},
      {"calls too large", "callsigns.json", many_calls, false},
      {"calls unreadable at start", "callsigns.json", "[]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    if (c.unreadable) {
      // Windows' rights are no permission bits that a test can take away from itself.
      std::printf("not laid out on Windows: %s\n", c.name);
      continue;
    }
#endif
    const fs::path file = dir / c.file;
    const fs::path backup = dir / (c.file + ".bak");
    dir.write(c.file, c.bytes);
    dir.write(c.file + ".bak", "an older backup");
    if (c.unreadable) fs::permissions(file, fs::perms::none);
    std::unique_ptr<App> app = c.unreadable ? make_as_user() : make();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->settings, default_settings(dir.path()));
    EXPECT_EQ(app->status_line, kept_text(c.file));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(test::read_file(backup), c.bytes);
    // The saves run with every right, so a file unreadable at start could be read by then: it
    // is the user's all the same.
    app->status_line = "Banda 40 m";
    autosave_now(*app);
    app_on_exit(*app);
    EXPECT_EQ(app->status_line, "Banda 40 m");
    EXPECT_EQ(load_settings(dir.path()), app->settings);
    EXPECT_EQ(test::read_file(backup), c.bytes);
    app.reset();
    fs::remove(file);
    fs::remove(backup);
  }
}

// The backup cannot be made (its name is taken by a folder that is not empty): nothing is
// saved over the file, the user is told once, and every later save tries again.
TEST_F(DataFiles, AFileThatCannotBeKeptIsNeverReplacedAndIsSaidOnce) {
  const std::string user_file = "{\"mute\":tru";
  dir.write("settings.json", user_file);
  fs::create_directories(dir / "settings.json.bak" / "full");
  std::unique_ptr<App> app = make();
  const std::string told = app->status_line.text();
  EXPECT_TRUE(told.starts_with(
      "settings.json non leggibile: impossibile conservarlo come settings.json.bak ("))
      << told;
  EXPECT_TRUE(told.ends_with("), quindi non viene salvato")) << told;

  app->status_line = "Banda 40 m";
  app->settings.mute = true;
  autosave_now(*app);
  autosave_now(*app);
  EXPECT_EQ(app->status_line, "Banda 40 m");  // said once
  EXPECT_EQ(test::read_file(dir / "settings.json"), user_file);

  fs::remove_all(dir / "settings.json.bak");
  autosave_now(*app);
  EXPECT_EQ(app->status_line, kept_text("settings.json"));
  EXPECT_EQ(test::read_file(dir / "settings.json.bak"), user_file);
  EXPECT_TRUE(load_settings(dir.path()).mute);
}

// Settings that cannot be saved are said within one automatic save, while the window is
// open, with the system's reason; the same failure is said once.
TEST_F(DataFiles, ASaveThatFailsIsSaidOnTheStatusLineAtTheAutomaticSave) {
  struct Case {
    const char* name;
    std::function<void()> place;
    bool as_user;
    std::string reason;
  };
  const fs::path file = dir / "settings.json";
  const Case cases[] = {
      {"settings.json is a folder", [&] { fs::create_directory(file); }, false, "È una cartella"},
      {"a link into a folder that is gone", [&] { fs::create_symlink("gone/s.json", file); }, false,
       "File o cartella inesistente"},
      {"a loop of links",
       [&] {
         fs::create_symlink("loop.json", file);
         fs::create_symlink("settings.json", dir / "loop.json");
       },
       false, ""},
      {"a data folder the user may not write",
       [&] { fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec); }, true,
       "Permesso negato"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    // Windows' rights are no permission bits, and it makes symbolic links only for
    // administrators or in its developer mode: those cases are laid out on Linux alone.
    std::error_code no_links, ignored;
    fs::create_symlink("probe", dir / "probe-link", no_links);
    fs::remove(dir / "probe-link", ignored);
    if (c.as_user ||
        (std::string_view(c.name).find("link") != std::string_view::npos && no_links)) {
      std::printf("not laid out on Windows: %s\n", c.name);
      continue;
    }
#endif
    c.place();
    std::unique_ptr<App> app = make();
    EXPECT_EQ(app->status_line, "");
    const auto save = [&] {
      if (c.as_user) {
        EXPECT_TRUE(test::as_plain_user([&] { autosave_now(*app); }));
      } else {
        autosave_now(*app);
      }
    };
    save();
    const std::string prefix = "Impossibile scrivere il file " + file.string() + ": ";
    EXPECT_TRUE(app->status_line.text().starts_with(prefix + c.reason)) << app->status_line;
    EXPECT_GT(app->status_line.text().size(), prefix.size());
    app->status_line = "Banda 40 m";
    save();
    EXPECT_EQ(app->status_line, "Banda 40 m");
    app.reset();
    fs::permissions(dir.path(), fs::perms::owner_all);
    fs::remove_all(file);
    fs::remove(dir / "loop.json");
  }
}

// The call list goes to its file at every automatic save once the engine has published it, so
// that a list that cannot be saved is said while the window is open, not lost at exit.
TEST_F(DataFiles, TheCallListIsSavedAtTheAutomaticSaveAndItsFailureSaid) {
  {
    std::unique_ptr<App> app = make(open_source);
    ASSERT_TRUE(test::wait_for(*app, [](const EngineState& s) { return s.calls_published; }));
    autosave_now(*app);
    EXPECT_EQ(app->status_line, "");
    EXPECT_TRUE(fs::is_regular_file(dir / "callsigns.json"));
    EXPECT_FALSE(read_calls(dir / "callsigns.json").not_loaded);
  }
  fs::remove(dir / "callsigns.json");
  fs::create_directory(dir / "callsigns.json");
  std::unique_ptr<App> app = make(open_source);
  ASSERT_TRUE(test::wait_for(*app, [](const EngineState& s) { return s.calls_published; }));
  autosave_now(*app);
  EXPECT_EQ(app->status_line, "Impossibile scrivere il file " + (dir / "callsigns.json").string() +
                                  ": È una cartella");
}

}  // namespace
}  // namespace koral
