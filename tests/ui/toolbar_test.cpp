/*
 * Tests what toolbar clicks do to the application, and how the row layout wraps its items. Each
 * toolbar test builds a bare application, hands apply_toolbar a set of actions with a frame
 * describing the received slice, then looks at the settings, the view, the parameters pushed to
 * the engine or the commands queued for it. The frame is a fixed 96 kHz slice on a 600 point axis
 * unless a test changes it. Actions are built directly, so no widget is drawn or clicked.
 */
#include "ui/toolbar.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <variant>

#include "bare_app.hpp"
#include "support/gui/fake_shell.hpp"
#include "ui/row_flow.hpp"

namespace koral {
namespace {

constexpr double CENTRE = 7030000.0;
constexpr double SPAN = 96000.0;
// The slice runs from 6 982 000 to 7 078 000 Hz, and showing all of it takes 96 000 / 600 = 160 Hz
// per point.
const FrameInputs FRAME = FrameInputs::of(SPAN, CENTRE, 600.0f);

// A marker in the engine's parameters that only a push overwrites.
void mark_params(test::BareApp& b) {
  // -1 lies outside the slice, so a push, which writes the real receive frequency, is sure to
  // replace it. The mark must be set before the action is applied.
  b.app.engine.engine_params.with([](EngineParams& p) { p.rx_hz = -1.0; });
}
bool pushed(test::BareApp& b) { return b.params().rx_hz != -1.0; }

TEST(Toolbar, OnlyTheItemsTheEngineReadsArePushed) {
  struct Case {
    const char* name;
    ToolbarActions actions;
    bool push;
    std::function<void(const App&)> check;
  };
  // Actions come in two kinds: filter_bw and label_filter carry the new value, while show599
  // reports a click that flips the setting. That is why show599 = true is expected to end as
  // false.
  const Case cases[] = {
      {"Muto", toggled(&Settings::mute), true, [](const App& a) { EXPECT_TRUE(a.settings.mute); }},
      {"NB", toggled(&Settings::nb), true, [](const App& a) { EXPECT_TRUE(a.settings.nb); }},
      {"Anti-click", toggled(&Settings::anticlick), true,
       [](const App& a) { EXPECT_FALSE(a.settings.anticlick); }},
      {"filter",
       {.filter_bw = 250.0f},
       true,
       [](const App& a) { EXPECT_EQ(a.settings.filter_bw, 250.0f); }},
      {"Rel", toggled(&Settings::rel_scale), false,
       [](const App& a) { EXPECT_TRUE(a.settings.rel_scale); }},
      {"Blocca RX", toggled(&Settings::rx_locked), false,
       [](const App& a) { EXPECT_TRUE(a.settings.rx_locked); }},
      {"Segui RX", toggled(&Settings::follow_rx), false,
       [](const App& a) { EXPECT_TRUE(a.settings.follow_rx); }},
      {"Mostra 599",
       {.show599 = true},
       false,
       [](const App& a) { EXPECT_FALSE(a.settings.show599); }},
      {"label filter",
       {.label_filter = LabelFilter::Raw},
       false,
       [](const App& a) { EXPECT_EQ(a.settings.label_filter, LabelFilter::Raw); }},
      {"Registratore",
       {.recorder = true},
       false,
       [](const App& a) { EXPECT_TRUE(a.windows.recorder_open); }},
      {"Nominativi",
       {.call_list = true},
       false,
       [](const App& a) { EXPECT_TRUE(a.windows.call_list_open); }},
      {"Vai a RX",
       {.go_to_rx = true},
       false,
       [](const App& a) { EXPECT_EQ(a.view.view_center_hz, a.settings.rx_hz); }},
      {"nothing", {}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new application for each case, so no setting or mark carries over from the one before.
    test::BareApp b;
    mark_params(b);
    apply_toolbar(b.app, c.actions, FRAME);
    EXPECT_EQ(pushed(b), c.push);
    if (c.check) c.check(b.app);
    // A push must also carry the new values, not just happen: the engine's copy is compared with
    // the settings after the click.
    if (c.push) {
      const EngineParams p = b.params();
      EXPECT_EQ(p.mute, b.app.settings.mute);
      EXPECT_EQ(p.nb, b.app.settings.nb);
      EXPECT_EQ(p.anticlick, b.app.settings.anticlick);
      EXPECT_EQ(p.filter_bw, b.app.settings.filter_bw);
    }
  }
}

TEST(Toolbar, StartStopSwitchesProcessingAndPushesAtOnce) {
  test::BareApp b;
  b.app.running = false;
  // The button names what a click will do, not the present state: stopped shows "Avvia".
  EXPECT_EQ(start_stop_text(false), "Avvia");
  EXPECT_EQ(start_stop_text(true), "Ferma");
  apply_toolbar(b.app, {.start_stop = true}, FRAME);
  EXPECT_TRUE(b.app.running);
  EXPECT_TRUE(b.params().running);
  apply_toolbar(b.app, {.start_stop = true}, FRAME);
  EXPECT_FALSE(b.params().running);
}

TEST(Toolbar, StepsStayInsideTheReceivedSlice) {
  test::BareApp b;
  // A step is 1000 Hz, so from 400 Hz below the edge it would pass it by 600; the result stops at
  // the edge, and that clamped value is also what the engine gets.
  b.app.settings.rx_hz = FRAME.hi - 400.0;
  apply_toolbar(b.app, {.step_up = true}, FRAME);
  EXPECT_EQ(b.app.settings.rx_hz, FRAME.hi);
  EXPECT_EQ(b.params().rx_hz, FRAME.hi);
  b.app.settings.rx_hz = FRAME.lo;
  apply_toolbar(b.app, {.step_down = true}, FRAME);
  EXPECT_EQ(b.app.settings.rx_hz, FRAME.lo);
  b.app.settings.rx_hz = 7024180.0;
  b.app.view.view_center_hz = 7024180.0;
  apply_toolbar(b.app, {.step_up = true}, FRAME);
  EXPECT_EQ(b.app.settings.rx_hz, 7025180.0);
  EXPECT_EQ(b.app.view.view_center_hz, 7024180.0);  // inside the inner 90 %: the view stays
}

TEST(Toolbar, ZoomButtonsStopAtTheirLimitsAndTheWholeBandShowsTheSlice) {
  test::BareApp b;
  b.app.view.view_center_hz = 7024180.0;
  // Twenty clicks are more than enough to reach either limit; the extra ones check that the value
  // stays there.
  for (int i = 0; i < 20; ++i) apply_toolbar(b.app, {.zoom_in = true}, FRAME);
  EXPECT_EQ(b.app.view.view_hz_per_px, 1.0);
  const double upper = SPAN / 600.0;
  for (int i = 0; i < 20; ++i) apply_toolbar(b.app, {.zoom_out = true}, FRAME);
  EXPECT_EQ(b.app.view.view_hz_per_px, upper);
  EXPECT_EQ(b.app.view.view_center_hz, CENTRE);  // as wide as the slice: centred

  // Both the zoom and the centre start away from their targets, so the button has to set the two
  // of them: 5 to 160 Hz per point, 7 010 000 to 7 030 000 Hz.
  b.app.view.view_hz_per_px = 5.0;
  b.app.view.view_center_hz = 7010000.0;
  apply_toolbar(b.app, {.whole_band = true}, FRAME);
  EXPECT_EQ(b.app.view.view_hz_per_px, upper);
  EXPECT_EQ(b.app.view.view_center_hz, CENTRE);
  // A small axis: the upper bound takes at least 50 points.
  apply_toolbar(b.app, {.whole_band = true}, FrameInputs::of(SPAN, CENTRE, 20.0f));
  // 96 000 / 50 = 1920 Hz per point, where the real 20 points would give 4800.
  EXPECT_EQ(b.app.view.view_hz_per_px, SPAN / 50.0);
}

TEST(Toolbar, TheBandBoxActsOnlyWhileThePerseusRuns) {
  const ToolbarActions twenty{.band = 4};
  test::BareApp b;
  b.app.settings.source = Source::Perseus;
  FrameInputs frame = FRAME;
  // No start is left pending in this frame, so source_started is the one thing that differs
  // between the first two calls.
  frame.starts_taken = b.app.engine.last_start_sent;
  frame.source_started = false;  // stored as the source, but its start failed
  apply_toolbar(b.app, twenty, frame);
  EXPECT_TRUE(b.commands().empty());
  EXPECT_EQ(b.app.settings.lo_hz, 7030000.0);

  frame.source_started = true;
  apply_toolbar(b.app, twenty, frame);
  // Reading the commands also empties the queue: the check after the file starts playing expects
  // none, although this one was sent before.
  const std::vector<EngineCommand> sent = b.commands();
  // Both ASSERTs protect what follows: sent[0] needs an element, and std::get throws on another
  // alternative.
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<cmd::SetCenter>(sent[0]));
  // The centre goes 0.4 of the span above the band's lower edge: 14 038 400 Hz. The slice then
  // starts at 13 990 400, so the edge lies 9.6 kHz inside it.
  EXPECT_EQ(std::get<cmd::SetCenter>(sent[0]).hz, 14000000.0 + 0.4 * SPAN);
  EXPECT_EQ(b.app.status_line, "Banda 20 m");

  // source_started is still true here; a playing file alone is enough to block the band change.
  b.app.playing_file = "/tmp/x.wav";
  apply_toolbar(b.app, twenty, frame);
  EXPECT_TRUE(b.commands().empty());
  EXPECT_EQ(band_box_text(7030000.0), "Banda 40 m");
  // 1 Hz below 3.5 MHz the text still names the band underneath.
  EXPECT_EQ(band_box_text(3499999.0), "Banda 160 m");
}

TEST(Toolbar, ClearLabelsAndTheSettingsWindow) {
  test::BareApp b;
  b.app.settings_dialog.device_lists = DeviceLists{};
  // A leftover edit and a changed pitch make the two sets of settings differ, so the final
  // comparison passes only if opening the window copies the current settings over the old edit.
  b.app.settings_dialog.settings_edit.call = "stale";
  b.app.settings.pitch = 650.0f;
  apply_toolbar(b.app, {.settings = true, .clear_labels = true}, FRAME);
  const std::vector<EngineCommand> sent = b.commands();
  // Two actions but one command: opening the window sends nothing to the engine.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<cmd::ClearLabels>(sent[0]));
  EXPECT_TRUE(b.app.windows.settings_open);
  EXPECT_EQ(b.app.settings_dialog.settings_edit, b.app.settings);
}

TEST(Toolbar, TheThemeSwitchSavesExceptInScreenshotMode) {
  test::HeadlessGui gui;  // the visuals live in a toolkit context
  test::BareApp b;
  apply_toolbar(b.app, toggled(&Settings::dark_mode), FRAME);
  EXPECT_FALSE(b.app.settings.dark_mode);
  EXPECT_EQ(load_settings(b.dir.path()).dark_mode, false);
  // Given a style, StyleColorsLight fills that one and leaves the current style alone, so the
  // expected colour doesn't depend on the switch under test.
  EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, [] {
    ImGuiStyle light;
    ImGui::StyleColorsLight(&light);
    return light.Colors[ImGuiCol_WindowBg].x;
  }());

  // A second application with its own directory, as the first has already written its settings
  // file.
  test::BareApp shot;
  shot.app.screenshot = ScreenshotState{.path = shot.dir / "shot.png"};
  apply_toolbar(shot.app, toggled(&Settings::dark_mode), FRAME);
  EXPECT_FALSE(shot.app.settings.dark_mode);
  EXPECT_FALSE(std::filesystem::exists(shot.dir / "settings.json"));
}

TEST(RowFlow, ItemsGoOnTheRowUntilTheNextWouldPassTheEdge) {
  // A row 100 points wide with 5 between items. same_row only asks; placed records where the last
  // item ended, not its width, so a smaller value than before means a new row.
  RowFlow flow(100.0f, 5.0f);
  EXPECT_FALSE(flow.same_row(30.0f));  // the first item starts its row
  flow.placed(30.0f);
  EXPECT_TRUE(flow.same_row(65.0f));  // 30 + 5 + 65 = 100: still fits
  EXPECT_FALSE(flow.same_row(66.0f));
  flow.placed(100.0f);
  // After an item ending at 100 the next would start at 105, so not even 1 point fits.
  EXPECT_FALSE(flow.same_row(1.0f));
  flow.placed(40.0f);  // the next row
  EXPECT_TRUE(flow.same_row(10.0f));
  // An item that ends between two points puts the next one on the following whole point.
  flow.placed(40.2f);
  // 40.2 + 5 = 45.2, rounded up to 46. That leaves 54 points: an item of 54 ends exactly at the
  // edge, and one of 54.5 passes it.
  EXPECT_EQ(flow.next_x(), 46.0f);
  EXPECT_TRUE(flow.same_row(54.0f));
  EXPECT_FALSE(flow.same_row(54.5f));
}

}  // namespace
}  // namespace koral
