// The program under a real X server, driven by clicks: the settings window opened from the
// toolbar, the source switched to the sound card and back, each time confirmed with "OK". The
// places to click come from the same frames run without a window at the window's size: the
// layout depends only on the fonts, the size and the state, which the two share.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/settings.hpp"
#include "support/eventually.hpp"
#include "support/gui/screen.hpp"
#include "support/gui/status_on_screen.hpp"
#include "support/gui/twin.hpp"
#include "support/program_run.hpp"
#include "support/program_window.hpp"
#include "support/pulse_server.hpp"
#include "support/temp_dir.hpp"
#include "support/x11_tools.hpp"
#include "support/xvfb_server.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"
#include "ui/status_bar.hpp"

namespace koral {
namespace {

namespace fs = std::filesystem;

constexpr const char* PROGRAM = KORALDEMIN_PROGRAM;
constexpr float WIDTH = test::Twin::WIDTH;
constexpr float HEIGHT = test::Twin::HEIGHT;
using test::Twin;

class SettingsProgram : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb.ready()) << xvfb.log();
    ASSERT_TRUE(pulse.ready()) << pulse.log();
    test::ProgramSurroundings around;
    around.display = xvfb.display();
    around.pulse = &pulse;
    around.env_unset = {"APPDATA"};
    run = std::make_unique<test::ProgramRun>(PROGRAM, std::vector<std::string>{}, around);
    ASSERT_TRUE(run->started());
    window = test::ProgramWindow::find(*run, xvfb.display(), "KORALDEMIN");
    ASSERT_TRUE(window.has_value()) << run->report();
    const std::optional<test::WindowInfo> info = window->info();
    ASSERT_TRUE(info && info->width == static_cast<int>(WIDTH) &&
                info->height == static_cast<int>(HEIGHT));
    ASSERT_TRUE(run->settle());  // the first frames, as the twin has had them
  }

  // The same click in the twin and on the program's window, then the pointer out of the way.
  void click(std::string_view text, std::string_view window_name) {
    ASSERT_TRUE(twin.click_in_both(*window, text, window_name)) << run->report();
    ASSERT_TRUE(window->move_mouse(5, static_cast<int>(HEIGHT) - 200));
  }

  fs::path data_folder() const { return run->home() / ".config" / "KORALDEMIN"; }

  // Until the status bar's first item says, on one picture of the window, that the engine
  // receives: drawn in the receiving colour, in neither the waiting nor the error colour.
  bool becomes_receiving() {
    const StatusColours colours = status_colours(true);
    return test::eventually([&] {
      const std::optional<RgbaImage> shot = window->grab();
      return shot && test::status_drawn_in(*shot, colours.receiving) &&
             !test::status_drawn_in(*shot, colours.waiting) &&
             !test::status_drawn_in(*shot, colours.error);
    });
  }

  // Until settings.json, which "OK" writes, holds the source.
  bool written(Source source) {
    return test::eventually([&] { return load_settings(data_folder()).source == source; });
  }

  test::XvfbServer xvfb;
  test::PulseServer pulse{{test::NullSink{.name = "iq", .description = "KoralIq", .rate = 96000}}};
  std::unique_ptr<test::ProgramRun> run;
  std::optional<test::ProgramWindow> window;
  Twin twin;
};

TEST_F(SettingsProgram, SwitchingToTheSoundCardAndBackByClicks) {
  ASSERT_TRUE(becomes_receiving()) << run->report();

  click("Impostazioni", "##toolbar");
  click("Ricevitore I/Q su scheda audio (SoftRock e simili)", "Impostazioni");
  click("OK", "Impostazioni");
  ASSERT_EQ(twin.app().settings.source, Source::Soundcard);  // the twin followed the clicks

  // settings.json is written at "OK"; once the engine has started the sound card (it records
  // from the sound server), the sound card receives.
  ASSERT_TRUE(written(Source::Soundcard)) << run->report();
  ASSERT_TRUE(test::eventually([&] { return pulse.recording_streams() > 0; })) << run->report();
  EXPECT_TRUE(becomes_receiving()) << run->report();

  click("Impostazioni", "##toolbar");
  click("Banda dimostrativa (senza radio)", "Impostazioni");
  click("OK", "Impostazioni");
  ASSERT_TRUE(written(Source::Demo)) << run->report();
  const Settings saved = load_settings(data_folder());
  EXPECT_EQ(saved.rx_hz, Settings{}.rx_hz);  // back on the demonstration band's own frequency
  EXPECT_TRUE(becomes_receiving()) << run->report();

  ASSERT_TRUE(window->close_like_wm());
  const test::ExitStatus status = run->wait();
  EXPECT_TRUE(status.exited_with(0)) << status.describe() << run->report();
}

}  // namespace
}  // namespace koral
