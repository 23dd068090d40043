// The settings window with a real sound server: the devices it offers are the server's, and
// the sound-card source chosen by clicks receives once "OK" is pressed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "support/gui/screen.hpp"
#include "support/pulse_server.hpp"
#include "support/temp_dir.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"
#include "ui/status_bar.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
using test::NullSink;

class SettingsPulse : public testing::Test {
 protected:
  const NullSink iq{"koral_iq", "KoralIq", 2, 96000};
  const NullSink phones{"koral_phones", "KoralPhones", 2, 48000};
  test::PulseServer server{{iq, phones}};
  test::TempDir dir;
  test::HeadlessGui gui;
  test::FakeShell shell;
  std::unique_ptr<App> app;

  void SetUp() override {
    ASSERT_TRUE(server.ready()) << server.log();
    // Written to the data folder before make_app is given that folder, so the application starts
    // muted.
    Settings quiet = default_settings(dir.path());
    quiet.mute = true;
    save_settings(quiet, dir.path());
    app = make_app(shell, AppOptions{.data_dir = dir.path()});
  }

  void frame() {
    gui.frame(shell, [&] { update(*app, shell); });
  }

  // Frames every 30 ms until `done` holds, for at most 30 s.
  bool frames_until(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!done() && std::chrono::steady_clock::now() < limit) {
      frame();
      std::this_thread::sleep_for(30ms);
    }
    return done();
  }

  // Clicks the one place where `text` was drawn (in `window` when given).
  void click(std::string_view text, std::string_view window = {}) {
    // Exactly one match is required, since with two there would be no telling which was meant;
    // callers name a window to narrow the search.
    const std::vector<test::TextOnScreen> found = test::find_text(text, window);
    ASSERT_EQ(found.size(), 1u) << text;
    test::click_at(gui, shell, found[0].cx(), found[0].cy(), [&] { update(*app, shell); });
    // The pointer moves off the screen so that nothing stays hovered, and two more frames draw the
    // click's effect before the next search.
    test::set_mouse(-100.0f, -100.0f, false);
    frame();
    frame();
  }
};

TEST_F(SettingsPulse, TheServersDevicesAreOfferedAndTheSoundCardReceivesAfterOk) {
  frame();
  frame();
  click("Impostazioni", "##toolbar");
  click("Audio", "Impostazioni");
  // The lists come from a search off the GUI thread.
  ASSERT_TRUE(frames_until([&] { return !app->settings_dialog.device_search.running(); }));
  frame();

  click("Predefinita", "Impostazioni");  // the output box, closed on the default
  EXPECT_EQ(test::find_text("KoralPhones").size(), 1u);
  EXPECT_EQ(test::find_text("Monitor of KoralIq").size(), 0u);  // a capture device
  click("KoralPhones");
  EXPECT_EQ(app->settings_dialog.settings_edit.output_device, "KoralPhones");

  click("Predefinito", "Impostazioni");  // the input box
  click("Monitor of KoralIq");
  EXPECT_EQ(app->settings_dialog.settings_edit.input_device, "Monitor of KoralIq");

  click("Radio", "Impostazioni");
  click("Ricevitore I/Q su scheda audio (SoftRock e simili)", "Impostazioni");
  click("OK", "Impostazioni");
  ASSERT_FALSE(app->windows.settings_open);

  const auto receiving = [&] {
    return app->engine.engine_state.with([](const EngineState& s) {
      return s.source_started && s.receiving && s.status == STATUS_RECEIVING &&
             s.source_label == "Scheda audio I/Q Monitor of KoralIq \u2013 96 kHz";
    });
  };
  const auto limit = std::chrono::steady_clock::now() + 30s;
  while (!receiving() && std::chrono::steady_clock::now() < limit) {
    frame();
    std::this_thread::sleep_for(30ms);
  }
  ASSERT_TRUE(receiving()) << app->engine.engine_state.with([](const EngineState& s) {
    return s.status + " / " + s.error.value_or("") + " / " + s.source_label;
  });
  frame();
  const std::vector<test::TextOnScreen> status = test::find_text("In ricezione", "##status");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].colour, status_colours(true).receiving);
  EXPECT_TRUE(app->engine.engine_state.with([](const EngineState& s) { return s.audio_ok; }));

  const Settings saved = load_settings(dir.path());
  EXPECT_EQ(saved.source, Source::Soundcard);
  EXPECT_EQ(saved.input_device, "Monitor of KoralIq");
  EXPECT_EQ(saved.output_device, "KoralPhones");
}

TEST_F(SettingsPulse, AFrozenSoundServerNeverStopsTheFramesAndItsDevicesComeOnceItAnswers) {
  ASSERT_TRUE(frames_until([&] {
    return app->engine.engine_state.with([](const EngineState& s) { return s.audio_ok; });
  }));
  frame();
  frame();
  server.freeze();
  // Should the window wait for the server, the frames would stop until it woke: it is woken
  // only after a long while, and the test looks at which came first.
  std::atomic<bool> woken_by_the_watch{false};
  std::atomic<bool> done{false};
  std::thread watch([&] {
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!done && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
    if (!done) {
      woken_by_the_watch = true;
      server.thaw();
    }
  });
  click("Impostazioni", "##toolbar");
  click("Audio", "Impostazioni");
  const bool frames_went_on = !woken_by_the_watch;
  // The window is there, and the lists it asked for have not come: it did not wait for them.
  EXPECT_TRUE(app->windows.settings_open);
  EXPECT_FALSE(app->settings_dialog.device_lists.has_value());
  done = true;
  watch.join();
  EXPECT_TRUE(frames_went_on) << "the window waited for the frozen server";

  server.thaw();
  // Asked for again once the server answers, the lists come while the frames go on.
  ASSERT_TRUE(frames_until([&] { return !app->settings_dialog.device_search.running(); }));
  click("Aggiorna elenco schede", "Impostazioni");
  ASSERT_TRUE(frames_until([&] {
    return app->settings_dialog.device_lists &&
           !app->settings_dialog.device_lists->outputs.empty() &&
           !app->settings_dialog.device_search.running();
  }));
  frame();
  click("Predefinita", "Impostazioni");
  EXPECT_EQ(test::find_text("KoralPhones").size(), 1u);
}

}  // namespace
}  // namespace koral
