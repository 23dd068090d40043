/*
 * Tests how an application starts from its data folder, what it writes back there, and when. Most
 * tests put files in the folder, build an App on a fake shell, and then look at the settings, at
 * the state the engine thread publishes, or at the files left behind. Since the engine works on
 * its own thread, its results are waited for before they are checked. Exit has two steps where a
 * saved call list is compared: app_on_exit, then dropping the App.
 */
#include "ui/app.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>

#include "engine/call_list.hpp"
#include "engine_wait.hpp"
#include "platform/utc.hpp"
#include "support/fifo.hpp"
#include "support/gui/fake_shell.hpp"
#include "support/no_sound_server.hpp"
#include "support/temp_dir.hpp"
#include "ui/frame.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;

// Fails at once, so the engine reports an error and no demonstration band adds stations. Tests
// that need no signal use it.
Result<OpenedSource> no_source(const StartParams&) { return Failure{"nessuna sorgente"}; }

// Each test gets a fresh folder and shell. Files the App is to load must be written before make()
// is called, because the App reads them while it is being built.
class AppTest : public testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so these helpers outlive any App
  // that a test holds as a local variable.
  test::NoSoundServer no_sound;
  test::TempDir dir;
  test::HeadlessGui gui;
  test::FakeShell shell;

  std::unique_ptr<App> make(std::optional<std::filesystem::path> screenshot = std::nullopt,
                            SourceFactory factory = open_source) {
    return make_app(shell, AppOptions{.screenshot_path = std::move(screenshot),
                                      .data_dir = dir.path(),
                                      .open_source = std::move(factory)});
  }

  // Both stations carry the present time as last heard, so their age gives no reason to drop them
  // when the list is loaded or published.
  std::vector<CallEntry> stored_calls() {
    const auto now = static_cast<std::int64_t>(unix_now());
    return {{.call = "IK2XYZ", .freq_hz = 7025000.0, .utc = "0700", .last_seen = now,
             .utc_set_at = now},
            {.call = "DL1ABC", .freq_hz = 7010000.0, .utc = "0701", .last_seen = now,
             .utc_set_at = now}};
  }

  // An application started from a settings.json of the defaults changed by `edit`.
  std::unique_ptr<App> started_from(const std::function<void(Settings&)>& edit) {
    Settings stored = default_settings(dir.path());
    edit(stored);
    save_settings(stored, dir.path());
    std::unique_ptr<App> app = make(std::nullopt, no_source);
    // The dialog's copy must match the corrected settings, not the stored ones, or it would show a
    // change the user never made. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    EXPECT_TRUE(app->settings_dialog.settings_edit == app->settings);
    return app;
  }
};

TEST_F(AppTest, StartsFromTheStoredSettingsAndSendsTheFirstStart) {
  Settings stored = default_settings(dir.path());
  stored.adaptive_decoders = false;
  stored.max_decoders = 7;
  stored.dark_mode = false;
  stored.always_on_top = true;
  stored.hz_per_px = 4.0;
  save_settings(stored, dir.path());

  const std::unique_ptr<App> app = make();
  EXPECT_EQ(app->settings, stored);
  EXPECT_EQ(app->settings_dialog.settings_edit, stored);
  EXPECT_EQ(app->view.view_hz_per_px, 4.0);
  // With adaptive_decoders off, the stored count of 7 is the one the engine is given.
  EXPECT_EQ(app->engine.engine_params.copy().max_decoders, 7u);
  EXPECT_EQ(shell.levels, std::vector<WindowLevel>{WindowLevel::AlwaysOnTop});
  // The light look from the first frame: the window background is light.
  EXPECT_GT(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, 0.5f);
  EXPECT_TRUE(app->logo_texture.has_value());
  EXPECT_EQ(shell.textures.at(app->logo_texture->id).width, 128u);
  // The start is sent while the App is being built but taken later on the engine's thread, hence
  // the wait. The source label is read only after that.
  ASSERT_TRUE(test::wait_for(*app, [](const EngineState& s) { return s.starts_taken == 1; }));
  EXPECT_EQ(app->engine.starts_sent, 1u);
  EXPECT_EQ(app->engine.engine_state.with([](const EngineState& s) { return s.source_label; }),
            "Banda dimostrativa 40 m");
}

// A hand-edited or damaged file holds palette values that no slider gives: the waterfall would
// turn to speckle, the strip black.
TEST_F(AppTest, StoredPaletteValuesAreBroughtIntoTheSlidersRangesAtStart) {
  struct Case {
    float brightness, contrast, gamma;  // stored
    float want_brightness, want_contrast, want_gamma;
  };
  // The expected values give the ranges: brightness -1 to 1, contrast 0 to 1, gamma 0.3 to 3.
  // Between them, the first two rows push each value past both of its ends, and the last row sits
  // on two of the limits, which must be kept.
  const Case cases[] = {
      {-3e38f, 5.0f, 0.0f, -1.0f, 1.0f, 0.3f},
      {2.0f, -0.5f, 30.0f, 1.0f, 0.0f, 3.0f},
      {0.25f, 0.0f, 3.0f, 0.25f, 0.0f, 3.0f},  // inside: as stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brightness);
    const std::unique_ptr<App> app = started_from([&](Settings& s) {
      s.brightness = c.brightness;
      s.contrast = c.contrast;
      s.gamma = c.gamma;
    });
    EXPECT_EQ(app->settings.brightness, c.want_brightness);
    EXPECT_EQ(app->settings.contrast, c.want_contrast);
    EXPECT_EQ(app->settings.gamma, c.want_gamma);
  }
}

// A hand-edited centre of 1e300 Hz made the scale build ticks that never advanced, frame
// after frame; no frequency the program receives lies beyond 10 GHz or at 0 Hz and below.
TEST_F(AppTest, StoredFrequenciesAreBroughtIntoTheReceivableRangeAtStart) {
  const Settings defaults = default_settings(dir.path());
  struct Case {
    double lo_hz, rx_hz;  // stored
    double want_lo_hz, want_rx_hz;
  };
  // The two ends are treated differently: too high is cut to 10 GHz, so 2e10 becomes 10e9, while
  // zero or a negative value gives the default. 10e9 itself and 0.5 Hz are both kept.
  const Case cases[] = {
      {1e300, 2e10, 10e9, 10e9},
      {0.0, -7024180.0, defaults.lo_hz, defaults.rx_hz},  // no frequency at all: the default's
      {10e9, 0.5, 10e9, 0.5},                             // inside: as stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lo_hz);
    const std::unique_ptr<App> app = started_from([&](Settings& s) {
      s.lo_hz = c.lo_hz;
      s.rx_hz = c.rx_hz;
    });
    EXPECT_EQ(app->settings.lo_hz, c.want_lo_hz);
    EXPECT_EQ(app->settings.rx_hz, c.want_rx_hz);
    // The engine has to receive the corrected frequency too, not only the settings.
    EXPECT_EQ(app->engine.engine_params.copy().rx_hz, c.want_rx_hz);
  }
}

TEST_F(AppTest, ScreenshotModeStartsFromTheDefaultsMutedAndAtItsOwnLevel) {
  Settings stored = default_settings(dir.path());
  stored.always_on_top = true;
  stored.source = Source::Soundcard;
  save_settings(stored, dir.path());
  save_calls(dir / "callsigns.json", stored_calls());
  // Both files are kept as text, so that even a save with equal contents but another layout would
  // show.
  const std::string settings_before = test::read_file(dir / "settings.json");
  const std::string calls_before = test::read_file(dir / "callsigns.json");

  const std::unique_ptr<App> app = make(dir / "shot.png");
  EXPECT_EQ(app->settings, default_settings(dir.path()));
  EXPECT_TRUE(app->engine.engine_params.copy().mute);
  EXPECT_TRUE(shell.levels.empty());
  // An empty list proves something only after the engine has published one; before that it would
  // be empty in any case.
  ASSERT_TRUE(test::wait_for(*app, [](const EngineState& s) { return s.calls_published; }));
  EXPECT_TRUE(app->engine.engine_state.with([](const EngineState& s) { return s.calls.empty(); }));
  // Changes the zoom so that a save at exit would have something new to write into settings.json.
  app->view.view_hz_per_px = 3.0;
  app_on_exit(*app);
  EXPECT_EQ(test::read_file(dir / "settings.json"), settings_before);
  EXPECT_EQ(test::read_file(dir / "callsigns.json"), calls_before);
}

TEST_F(AppTest, TheStoredCallListIsPublishedAndSavedAgainAtExitWithTheZoom) {
  save_calls(dir / "callsigns.json", stored_calls());
  std::unique_ptr<App> app = make();
  // The demonstration band's own stations may join the list meanwhile.
  const auto published_both = [](const EngineState& s) {
    // Turns the published list back into a map, so the check does not depend on the order of the
    // stations or on how many others have joined.
    const CallMap published = calls_from_list(s.calls, static_cast<std::int64_t>(unix_now()));
    return published.contains("IK2XYZ") && published.contains("DL1ABC");
  };
  ASSERT_TRUE(test::wait_for(*app, published_both));
  app->view.view_hz_per_px = 3.5;
  app_on_exit(*app);
  app.reset();  // waits for the engine
  EXPECT_EQ(load_settings(dir.path()).hz_per_px, 3.5);
  const CallMap saved = load_calls(dir / "callsigns.json");
  EXPECT_TRUE(saved.contains("IK2XYZ") && saved.contains("DL1ABC"));
}

// The source fails, so the engine publishes an error instead of a full list. Saving the list at
// that point would replace the stored stations with an empty one. The settings do not depend on
// the engine and are still written.
TEST_F(AppTest, AnExitBeforeTheFirstFullPublicationKeepsTheStoredCallList) {
  save_calls(dir / "callsigns.json", stored_calls());
  const std::string before = test::read_file(dir / "callsigns.json");
  std::unique_ptr<App> app = make(std::nullopt, no_source);
  ASSERT_TRUE(test::wait_for(*app, [](const EngineState& s) { return s.error.has_value(); }));
  app_on_exit(*app);
  app.reset();
  EXPECT_EQ(test::read_file(dir / "callsigns.json"), before);
  EXPECT_TRUE(std::filesystem::exists(dir / "settings.json"));
}

// Pipes (and devices, the same to a save) where the program's files should be: read, a pipe
// would wait for a writer; replaced, it would be gone.
TEST_F(AppTest, ASettingsOrCallsFileThatIsAPipeIsNeitherLoadedNorReplaced) {
  if (!test::make_fifo(dir / "pipe")) GTEST_SKIP() << "this system has no named pipes in files";
  // The link's target is relative, so it resolves inside the test's folder. The settings reach a
  // pipe through a link and the calls are a pipe themselves, which covers both ways.
  std::filesystem::create_symlink("pipe", dir / "settings.json");
  ASSERT_TRUE(test::make_fifo(dir / "callsigns.json"));
  std::unique_ptr<App> app = make();
  EXPECT_EQ(app->settings, default_settings(dir.path()));
  // Without a publication, the exit would leave the call list alone for another reason, and the
  // pipe's survival would show nothing.
  ASSERT_TRUE(test::wait_for(*app, [](const EngineState& s) { return s.calls_published; }));
  app_on_exit(*app);
  app.reset();
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "settings.json"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "callsigns.json"));
}

TEST_F(AppTest, DroppingTheAppEndsTheEngineThread) {
  std::unique_ptr<App> app = make();
  // A second handle to the shared state, which keeps it alive after the App is gone so that its
  // owners can be counted.
  SharedEngineState state = app->engine.engine_state;
  ASSERT_TRUE(test::wait_for(*app, [](const EngineState& s) { return s.starts_taken == 1; }));
  app.reset();
  EXPECT_EQ(state.use_count(), 1);  // the engine let go of its handle: the thread has ended
}

// The time is passed to autosave as an argument, so the limit is tested to the millisecond without
// waiting. At exactly t0 + 20 s nothing is written; 1 ms later the file appears, and that moment
// becomes the start of the next interval.
TEST_F(AppTest, TheAutomaticSaveComesStrictlyAfterTwentySecondsWithTheZoom) {
  std::unique_ptr<App> app = make(std::nullopt, no_source);
  const MonoTime t0 = app->last_autosave;
  app->view.view_hz_per_px = 2.5;
  autosave(*app, t0 + 20s);
  EXPECT_FALSE(std::filesystem::exists(dir / "settings.json"));
  autosave(*app, t0 + 20s + 1ms);
  EXPECT_EQ(load_settings(dir.path()).hz_per_px, 2.5);
  EXPECT_EQ(app->last_autosave, t0 + 20s + 1ms);
  EXPECT_TRUE(autosave_due(t0, t0 + 20s + 1ns));
  EXPECT_FALSE(autosave_due(t0, t0 + 20s));
}

// while_hidden is given no time, so the last save is moved back 21 s instead. The first call comes
// too early to save but still asks the shell for the next call, without which a hidden window
// would stop saving.
TEST_F(AppTest, WhileTheWindowIsHiddenTheSettingsAreStillSavedEveryTwentySeconds) {
  std::unique_ptr<App> app = make(std::nullopt, no_source);
  test::FakeShell hidden;
  while_hidden(*app, hidden);
  EXPECT_FALSE(std::filesystem::exists(dir / "settings.json"));
  EXPECT_EQ(hidden.repaint, HIDDEN_CALL_AFTER);
  app->last_autosave -= 21s;
  app->view.view_hz_per_px = 2.5;
  while_hidden(*app, hidden);
  EXPECT_EQ(load_settings(dir.path()).hz_per_px, 2.5);
}

TEST_F(AppTest, ScreenshotModeNeverSavesAutomatically) {
  std::unique_ptr<App> app = make(dir / "shot.png", no_source);
  // One hour is far beyond the 20 s limit, so only the screenshot mode can be what prevents the
  // save.
  autosave(*app, app->last_autosave + 1h);
  EXPECT_FALSE(std::filesystem::exists(dir / "settings.json"));
}

}  // namespace
}  // namespace koral
