// How the real program's window reads on the screen of an X server of the test's own, in both
// themes: the toolbar's switches against its labels and push buttons, and the secondary windows
// over the waterfall. The places come from the same frames run without a window (the twin), the
// colours from the window's pixels.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "app/settings.hpp"
#include "support/gui/gui_input.hpp"
#include "support/gui/twin.hpp"
#include "support/program_run.hpp"
#include "support/program_window.hpp"
#include "support/pulse_server.hpp"
#include "support/temp_dir.hpp"
#include "support/x11_tools.hpp"
#include "support/xvfb_server.hpp"
#include "ui/central/layout.hpp"
#include "ui/widgets.hpp"

namespace koral {
namespace {

namespace fs = std::filesystem;

constexpr const char* PROGRAM = KORALDEMIN_PROGRAM;
constexpr std::string_view TOOLBAR = "##toolbar";

using Rgb = std::array<std::uint8_t, 3>;

Rgb rgb_of(Colour c) {
  return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
          static_cast<std::uint8_t>((c >> 16) & 0xFF)};
}

class WindowLook : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb.ready()) << xvfb.log();
    ASSERT_TRUE(pulse.ready()) << pulse.log();
    ASSERT_TRUE(test::move_pointer_away(xvfb.display()));
  }

  bool dark() const { return GetParam(); }

  // The program and its twin with the same settings; the program's window found.
  void start(const Settings& s) {
    save_settings(s, data / "KORALDEMIN");
    twin.app().settings = clone_settings(s);
    twin.frames(3);
    test::ProgramSurroundings around;
    around.display = xvfb.display();
    around.pulse = &pulse;
    around.env_set = {"APPDATA=" + data.path().string()};
    run = std::make_unique<test::ProgramRun>(PROGRAM, std::vector<std::string>{}, around);
    ASSERT_TRUE(run->started());
    window = test::ProgramWindow::find(*run, xvfb.display(), "KORALDEMIN");
    ASSERT_TRUE(window.has_value()) << run->report();
    ASSERT_TRUE(run->settle());  // the first frames, as the twin has had them
    grab();
  }

  void grab() {
    picture = window->grab();
    ASSERT_TRUE(picture.has_value());
  }

  // The same click in the twin and on the program's window, then the pointer away from it.
  void click(std::string_view text, std::string_view in) {
    ASSERT_TRUE(twin.click_in_both(*window, text, in)) << run->report();
    ASSERT_TRUE(window->move_mouse_away());
  }

  Rgb at(int x, int y) const {
    const auto p =
        test::pixel_at(*picture, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    return {p[0], p[1], p[2]};
  }

  // The first pixel in `colour` met from the middle of `text` towards `step` (-1 left, +1
  // right), within `reach` pixels of the text's end.
  std::optional<int> edge(std::string_view text, Rgb colour, int step, int reach = 6) {
    const test::TextOnScreen t = twin.find(text, TOOLBAR);
    const int y = static_cast<int>(t.cy());
    const int from = static_cast<int>(t.cx());
    const int end = step < 0 ? static_cast<int>(t.x0) - reach : static_cast<int>(t.x1) + reach;
    for (int x = from; x != end; x += step) {
      if (at(x, y) == colour) return x;
    }
    return std::nullopt;
  }

  test::XvfbServer xvfb;
  test::PulseServer pulse{{test::NullSink{.name = "out", .description = "Uscita"}}};
  test::TempDir data;
  test::Twin twin;
  std::unique_ptr<test::ProgramRun> run;
  std::optional<test::ProgramWindow> window;
  std::optional<RgbaImage> picture;
};

TEST_P(WindowLook, SwitchesAreFramedFilledWhenOnAndApartFromTheirNeighbours) {
  Settings s = default_settings(data / "KORALDEMIN");
  s.dark_mode = dark();
  s.mute = true;  // "Muto" and "NB" on side by side, "Rel" off
  s.nb = true;
  s.rel_scale = false;
  start(s);
  const ToggleLook& look = TOGGLE_LOOK;
  const Rgb on_fill = rgb_of(look.on_fill.pick(dark()));
  const Rgb on_border = rgb_of(look.on_border.pick(dark()));
  const Rgb off_border = rgb_of(look.off_border.pick(dark()));

  // An on switch is filled round its text and framed; its frame and its neighbour's do not
  // touch.
  for (const char* on : {"Muto", "NB"}) {
    SCOPED_TRACE(on);
    const test::TextOnScreen t = twin.find(on, TOOLBAR);
    EXPECT_EQ(at(static_cast<int>(t.x0) - 1, static_cast<int>(t.cy())), on_fill);
    EXPECT_TRUE(edge(on, on_border, -1).has_value());
    EXPECT_TRUE(edge(on, on_border, +1).has_value());
  }
  const std::optional<int> muto_right = edge("Muto", on_border, +1);
  const std::optional<int> nb_left = edge("NB", on_border, -1);
  ASSERT_TRUE(muto_right && nb_left);
  EXPECT_GE(*nb_left - *muto_right, 2);  // at least one pixel of the toolbar between them

  // An off switch is framed too, with the toolbar's own background inside.
  EXPECT_TRUE(edge("Rel", off_border, -1).has_value());
  EXPECT_TRUE(edge("Rel", off_border, +1).has_value());
  const test::TextOnScreen rel = twin.find("Rel", TOOLBAR);
  EXPECT_NE(at(static_cast<int>(rel.x0) - 1, static_cast<int>(rel.cy())), on_fill);

  // A label has no frame, and a push button is not filled in the switches' colour.
  EXPECT_FALSE(edge("Filtro", off_border, -1).has_value());
  EXPECT_FALSE(edge("Filtro", off_border, +1).has_value());
  const test::TextOnScreen button = twin.find("Nominativi", TOOLBAR);
  EXPECT_NE(at(static_cast<int>(button.x0) - 1, static_cast<int>(button.cy())), on_fill);
}

TEST_P(WindowLook, AWindowOverTheWaterfallHidesItWhole) {
  Settings s = default_settings(data / "KORALDEMIN");
  s.dark_mode = dark();
  start(s);
  click("Aiuto", "##MainMenuBar");
  click("Informazioni", "##Menu_00");
  grab();
  // Right of the logo the window holds nothing: one colour, whatever the waterfall behind it.
  const ImVec2 content = test::content_start("Informazioni");
  const int x0 = static_cast<int>(content.x) + 140;
  const int y0 = static_cast<int>(content.y) + 30;
  ASSERT_LT(x0 + 40, test::Twin::WIDTH - RIGHT_OF_WATERFALL);  // over the waterfall
  const Rgb background = at(x0, y0);
  int others = 0;
  for (int y = y0; y < y0 + 40; ++y) {
    for (int x = x0; x < x0 + 40; ++x) others += at(x, y) != background ? 1 : 0;
  }
  EXPECT_EQ(others, 0);
}

INSTANTIATE_TEST_SUITE_P(BothThemes, WindowLook, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& theme) {
                           return theme.param ? "Dark" : "Light";
                         });

}  // namespace
}  // namespace koral
