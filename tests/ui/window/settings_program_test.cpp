// The program under a real X server, driven by clicks: the settings window opened from the
// toolbar, the source switched to the sound card and back, each time confirmed with "OK". The
// places to click come from the same frames run without a window at the window's size: the
// layout depends only on the fonts, the size and the state, which the two share.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "app/settings.hpp"
#include "support/gui/screen.hpp"
#include "support/gui/twin.hpp"
#include "support/program_run.hpp"
#include "support/pulse_server.hpp"
#include "support/temp_dir.hpp"
#include "support/x11_tools.hpp"
#include "support/xvfb_server.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"
#include "ui/status_bar.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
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
    const std::optional<test::XWindowId> found = test::find_window(xvfb.display(), "KORALDEMIN");
    ASSERT_TRUE(found.has_value()) << run->report();
    window = *found;
    const std::optional<test::WindowInfo> info = test::window_info(xvfb.display(), window);
    ASSERT_TRUE(info && info->width == static_cast<int>(WIDTH) &&
                info->height == static_cast<int>(HEIGHT));
    std::this_thread::sleep_for(500ms);
  }

  // The same click in the twin and on the program's window.
  void click(std::string_view text, std::string_view window_name) {
    const test::TextOnScreen at = twin.click(text, window_name);
    ASSERT_TRUE(
        test::click(xvfb.display(), window, static_cast<int>(at.cx()), static_cast<int>(at.cy())));
    // Out of the way, then a few frames of the program's.
    ASSERT_TRUE(test::move_mouse(xvfb.display(), window, 5, static_cast<int>(HEIGHT) - 200));
    std::this_thread::sleep_for(300ms);
  }

  fs::path data_folder() const { return run->home() / ".config" / "KORALDEMIN"; }

  // Whether the status bar's first item is drawn in `colour`, as seen on the screen: text is
  // smoothed at its edges, so its pixels lie between the bar's background (the commonest colour
  // there) and the text's colour; the fullest of them lie near the colour itself.
  bool status_drawn_in(Colour colour) {
    const std::optional<RgbaImage> shot = test::grab_window(xvfb.display(), window);
    if (!shot) return false;
    std::map<std::array<std::uint8_t, 4>, int> counts;
    const auto each = [&](auto&& f) {
      for (std::uint32_t y = shot->height - 30; y < shot->height; ++y) {
        for (std::uint32_t x = 0; x < 80; ++x) f(test::pixel_at(*shot, x, y));
      }
    };
    each([&](const std::array<std::uint8_t, 4>& p) { ++counts[p]; });
    const auto background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                              return a.second < b.second;
                            })->first;
    const double want[3] = {static_cast<double>(colour & 0xFF),
                            static_cast<double>((colour >> 8) & 0xFF),
                            static_cast<double>((colour >> 16) & 0xFF)};
    int full = 0;
    each([&](const std::array<std::uint8_t, 4>& p) {
      double along = 0.0, length = 0.0;
      for (int c = 0; c < 3; ++c) {
        along += (p[c] - background[c]) * (want[c] - background[c]);
        length += (want[c] - background[c]) * (want[c] - background[c]);
      }
      const double t = along / length;
      double off = 0.0;
      for (int c = 0; c < 3; ++c) {
        const double d = p[c] - background[c] - t * (want[c] - background[c]);
        off += d * d;
      }
      if (t > 0.8 && std::sqrt(off) < 12.0) ++full;
    });
    return full >= 5;
  }

  bool status_becomes(Colour colour, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (status_drawn_in(colour)) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  test::XvfbServer xvfb;
  test::PulseServer pulse{{test::NullSink{.name = "iq", .description = "KoralIq", .rate = 96000}}};
  std::unique_ptr<test::ProgramRun> run;
  test::XWindowId window = 0;
  Twin twin;
};

TEST_F(SettingsProgram, SwitchingToTheSoundCardAndBackByClicks) {
  const StatusColours colours = status_colours(true);
  ASSERT_TRUE(status_becomes(colours.receiving, 30s)) << run->report();

  click("Impostazioni", "##toolbar");
  click("Ricevitore I/Q su scheda audio (SoftRock e simili)", "Impostazioni");
  click("OK", "Impostazioni");
  ASSERT_EQ(twin.app().settings.source, Source::Soundcard);  // the twin followed the clicks

  // settings.json is written at "OK"; the sound card receives from the sound server.
  const auto written = [&](Source source) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (load_settings(data_folder()).source == source) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  };
  ASSERT_TRUE(written(Source::Soundcard)) << run->report();
  std::this_thread::sleep_for(1s);  // past the first publication of the new source
  EXPECT_TRUE(status_becomes(colours.receiving, 20s)) << run->report();
  EXPECT_FALSE(status_drawn_in(colours.error));
  EXPECT_FALSE(status_drawn_in(colours.waiting));

  click("Impostazioni", "##toolbar");
  click("Banda dimostrativa (senza radio)", "Impostazioni");
  click("OK", "Impostazioni");
  ASSERT_TRUE(written(Source::Demo)) << run->report();
  const Settings saved = load_settings(data_folder());
  EXPECT_EQ(saved.rx_hz, Settings{}.rx_hz);  // back on the demonstration band's own frequency
  EXPECT_TRUE(status_becomes(colours.receiving, 30s)) << run->report();

  ASSERT_TRUE(test::close_window_like_wm(xvfb.display(), window));
  const test::ExitStatus status = run->wait(60s);
  EXPECT_TRUE(status.exited_with(0)) << status.describe() << run->report();
}

}  // namespace
}  // namespace koral
