// The settings window with a real sound server: the devices it offers are the server's, and
// the sound-card source chosen by clicks receives once "OK" is pressed.
#include <gtest/gtest.h>

#include <chrono>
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

// Runs the whole application against a sound server that offers two known devices. The order of
// the members matters: the server is built from the two sinks, and app, declared last, is
// destroyed before the shell, the folder and the server.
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

  click("Predefinita", "Impostazioni");  // the output box, closed on the default
  EXPECT_EQ(test::find_text("KoralPhones").size(), 1u);
  EXPECT_EQ(test::find_text("Monitor of KoralIq").size(), 0u);  // a capture device
  click("KoralPhones");
  // The choice is held in settings_edit while the window is open; the settings loaded from disk at
  // the end show that it was saved.
  EXPECT_EQ(app->settings_edit.output_device, "KoralPhones");

  // The two boxes are told apart by one letter of their default entry: "Predefinita" for output,
  // "Predefinito" for input.
  click("Predefinito", "Impostazioni");  // the input box
  click("Monitor of KoralIq");
  EXPECT_EQ(app->settings_edit.input_device, "Monitor of KoralIq");

  click("Radio", "Impostazioni");
  click("Ricevitore I/Q su scheda audio (SoftRock e simili)", "Impostazioni");
  click("OK", "Impostazioni");
  ASSERT_FALSE(app->settings_open);

  // The label must name the chosen device and its rate: the koral_iq sink runs at 96000 Hz, hence
  // "96 kHz".
  const auto receiving = [&] {
    return app->engine_state.with([](const EngineState& s) {
      return s.source_started && s.receiving && s.status == STATUS_RECEIVING &&
             s.source_label == "Scheda audio I/Q Monitor of KoralIq \u2013 96 kHz";
    });
  };
  const auto limit = std::chrono::steady_clock::now() + 30s;
  // Frames must go on while waiting, because the application only advances when update() runs.
  while (!receiving() && std::chrono::steady_clock::now() < limit) {
    frame();
    std::this_thread::sleep_for(30ms);
  }
  // Checked again because the loop also ends at the time limit; the message then tells what the
  // engine was doing.
  ASSERT_TRUE(receiving()) << app->engine_state.with([](const EngineState& s) {
    return s.status + " / " + s.error.value_or("") + " / " + s.source_label;
  });
  frame();
  const std::vector<test::TextOnScreen> status = test::find_text("In ricezione", "##status");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].colour, status_colours(true).receiving);
  EXPECT_TRUE(app->engine_state.with([](const EngineState& s) { return s.audio_ok; }));

  const Settings saved = load_settings(dir.path());
  EXPECT_EQ(saved.source, Source::Soundcard);
  EXPECT_EQ(saved.input_device, "Monitor of KoralIq");
  EXPECT_EQ(saved.output_device, "KoralPhones");
}

}  // namespace
}  // namespace koral
