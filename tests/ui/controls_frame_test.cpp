// The toolbar, the status bar and the settings window in whole frames, driven as a user drives
// them: the pointer moved onto a widget where the frame drew it, pressed and released.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <variant>

#include "bare_app.hpp"
#include "scripted_dialogs.hpp"
#include "support/gui/gui_input.hpp"
#include "support/gui/screen.hpp"
#include "ui/decoded_text.hpp"
#include "ui/fonts.hpp"
#include "ui/frame.hpp"
#include "ui/status_bar.hpp"

namespace koral {
namespace {

class ControlsFrame : public testing::Test {
 protected:
  test::BareApp b;
  // A reference into b, which therefore has to be declared first.
  App& app = b.app;
  test::HeadlessGui gui;
  test::FakeShell shell;
  // Shared with the application, so a test can script answers and count the questions after
  // handing it over.
  std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();

  ControlsFrame() {
    app.fonts = load_fonts();
    app.dialogs = dialogs;
    app.settings_dialog.device_lists =
        DeviceLists{.inputs = {"Line In"}, .outputs = {"Cuffie USB"}};
    app.view.view_center_hz = app.settings.rx_hz;
    // The demonstration band as the engine reports it once it runs.
    app.engine.engine_state.with([](EngineState& s) {
      s = new_engine_state();
      s.status = "In ricezione";
      s.receiving = true;
      s.source_started = true;
      s.source_label = "Banda dimostrativa 40 m";
      s.audio_ok = true;
    });
  }

  void frame() {
    gui.frame(shell, [&] { update(app, shell); });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  // The only place where `text` was drawn in `window`; fails the test when there is none.
  test::TextOnScreen only(std::string_view text, std::string_view window) {
    const std::vector<test::TextOnScreen> found = test::find_text(text, window);
    // An EXPECT, since gtest's fatal assertions work only in functions returning void. With no
    // match the caller gets an empty position and goes on; with several it gets the first.
    EXPECT_EQ(found.size(), 1u) << text << " in " << window;
    return found.empty() ? test::TextOnScreen{} : found[0];
  }

  void click(std::string_view text, std::string_view window) {
    const test::TextOnScreen at = only(text, window);
    test::click_at(gui, shell, at.cx(), at.cy(), [&] { update(app, shell); });
    test::set_mouse(-100.0f, -100.0f, false);  // away, so that no tooltip covers the next one
    frames(2);                                   // a window opened by the click shows
  }

  std::vector<EngineCommand> sent() { return b.commands(); }
};

constexpr const char* TOOLBAR = "##toolbar";
// Both the window's name and the text of the toolbar button that opens it, which is why clicks
// name the window they mean.
constexpr const char* SETTINGS = "Impostazioni";

TEST_F(ControlsFrame, ToolbarButtonsAndTogglesWork) {
  frames(2);
  click("+1k", TOOLBAR);
  EXPECT_EQ(app.settings.rx_hz, 7025180.0);
  EXPECT_EQ(b.params().rx_hz, 7025180.0);

  click("Ferma", TOOLBAR);
  EXPECT_FALSE(app.running);
  EXPECT_FALSE(b.params().running);
  // The same button now carries the opposite label; only() fails if it is not drawn.
  only("Avvia", TOOLBAR);

  click("NB", TOOLBAR);
  EXPECT_TRUE(app.settings.nb);
  EXPECT_TRUE(b.params().nb);

  click("Scuro", TOOLBAR);
  EXPECT_FALSE(app.settings.dark_mode);
  // Read back from the data directory: the toggle is stored at once, without waiting for the
  // application to close.
  EXPECT_FALSE(load_settings(b.dir.path()).dark_mode);

  click("Cancella etichette", TOOLBAR);
  const std::vector<EngineCommand> commands = sent();
  // Five buttons were clicked but one command was sent: tuning, stopping and NB reached the engine
  // through its parameters, and the theme concerns the display.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<cmd::ClearLabels>(commands[0]));
}

TEST_F(ControlsFrame, TheFrequencyDisplayGoesToTheBandStart) {
  frames(2);
  const test::TextOnScreen khz = only("7 024.180", TOOLBAR);
  EXPECT_EQ(khz.colour, rgb(120, 190, 255));
  EXPECT_GT(khz.y1 - khz.y0, 14.0f);  // the large display, not the body font
  click("7 024.180", TOOLBAR);
  // The click tunes to 500 Hz above 7000 kHz.
  EXPECT_EQ(app.settings.rx_hz, 7000500.0);
}

TEST_F(ControlsFrame, TheBandBoxShowsOnlyWhileThePerseusRuns) {
  app.settings.source = Source::Perseus;
  app.engine.engine_state.with([](EngineState& s) { s.source_started = false; });
  frames(2);
  EXPECT_TRUE(test::find_text("Banda 40 m", TOOLBAR).empty());

  app.engine.engine_state.with([](EngineState& s) { s.source_started = true; });
  frames(1);
  click("Banda 40 m", TOOLBAR);
  const std::vector<test::TextOnScreen> twenty = test::find_text("20 m");
  ASSERT_EQ(twenty.size(), 1u);
  test::click_at(gui, shell, twenty[0].cx(), twenty[0].cy(), [&] { update(app, shell); });
  const std::vector<EngineCommand> commands = sent();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(std::get<cmd::SetCenter>(commands[0]).hz, 14000000.0 + 0.4 * 96000.0);
  EXPECT_EQ(app.settings.lo_hz, 14038400.0);
}

// The widest row: "Ferma", the Perseus band box and a frequency of five kHz digits.
TEST_F(ControlsFrame, TheToolbarFitsOneRowOfTheDefaultWindowAndWrapsInTheNarrowest) {
  app.settings.source = Source::Perseus;
  app.settings.rx_hz = 28025500.0;
  app.engine.engine_state.with([](EngineState& s) { s.centre_hz = 28030000.0; });
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    app.settings.dark_mode = dark;
    ImGui::GetIO().DisplaySize = ImVec2(1360.0f, 820.0f);
    frames(3);
    const float one_row = app.panels.toolbar;
    only("Banda 10 m", TOOLBAR);
    only("28 025.500", TOOLBAR);
    const test::TextOnScreen first = only("Ferma", TOOLBAR);
    const test::TextOnScreen last = only("Cancella etichette", TOOLBAR);
    EXPECT_EQ(first.cy(), last.cy());
    EXPECT_LT(last.x1, 1360.0f);

    ImGui::GetIO().DisplaySize = ImVec2(960.0f, 560.0f);
    frames(3);
    const test::TextOnScreen wrapped = only("Cancella etichette", TOOLBAR);
    EXPECT_GT(wrapped.y0, only("Ferma", TOOLBAR).y1);
    EXPECT_LT(wrapped.x1, 960.0f);
    EXPECT_LT(only("Tutta la banda", TOOLBAR).x1, 960.0f);
    EXPECT_GT(app.panels.toolbar, one_row + 15.0f);  // a row more
    // The panels below follow the toolbar's height.
    EXPECT_GT(only("In ricezione", "##status").y0, 520.0f);
  }
}

// The window made smaller than its minimum and back, as a desktop without a window manager
// allows: the decoded text keeps the height the user dragged it to whenever there is room.
TEST_F(ControlsFrame, TheDecodedTextKeepsTheHeightTheUserChose) {
  test::GuiInput in(gui, shell, [&] { update(app, shell); });
  const auto panel = [] { return ImGui::FindWindowByName("##decoded"); };
  in.frames(3);
  ASSERT_EQ(panel()->Size.y, 96.0f);
  const float top = panel()->Pos.y;
  in.drag(ImVec2(600.0f, top + 2.0f), ImVec2(600.0f, top - 102.0f));
  in.frames(2);
  ASSERT_EQ(panel()->Size.y, 200.0f);

  ImGui::GetIO().DisplaySize = ImVec2(1360.0f, 300.0f);
  in.frames(2);
  EXPECT_LT(panel()->Size.y, 200.0f);  // what the room leaves
  ImGui::GetIO().DisplaySize = ImVec2(1360.0f, 150.0f);
  in.frames(2);
  EXPECT_EQ(panel()->Size.y, 48.0f);  // its minimum
  ImGui::GetIO().DisplaySize = ImVec2(1360.0f, 820.0f);
  in.frames(2);
  EXPECT_EQ(panel()->Size.y, 200.0f);
}

TEST_F(ControlsFrame, TheStatusBarShowsTheEnginesStateInItsColours) {
  app.engine.engine_state.with([](EngineState& s) { s.dsp_load = 0.95f; });
  frames(2);
  EXPECT_EQ(only("In ricezione", "##status").colour, rgb(90, 210, 110));
  EXPECT_EQ(only("CPU 95%", "##status").colour, rgb(255, 0, 0));
  only("Banda ricevuta 6 982.000\u20137 078.000 kHz", "##status");
  app.engine.engine_state.with(
      [](EngineState& s) { s.error = "Scheda audio di ingresso non trovata"; });
  frames(1);
  EXPECT_EQ(only("Errore: Scheda audio di ingresso non trovata", "##status").colour,
            rgb(255, 90, 90));
  EXPECT_TRUE(test::find_text("In ricezione", "##status").empty());
}

TEST_F(ControlsFrame, SettingsWindowSwitchesTheSourceByClicksAndAppliesOnOk) {
  frames(2);
  click("Impostazioni", TOOLBAR);
  ASSERT_TRUE(app.windows.settings_open);
  only("Tipo di ricevitore", SETTINGS);
  only("Frequenza LO, Hz", SETTINGS);

  click("Audio", SETTINGS);
  EXPECT_EQ(app.settings_dialog.settings_tab, 1u);
  only("Aggiorna elenco schede", SETTINGS);
  click("Radio", SETTINGS);
  EXPECT_EQ(app.settings_dialog.settings_tab, 0u);

  click("Ricevitore I/Q su scheda audio (SoftRock e simili)", SETTINGS);
  EXPECT_EQ(app.settings_dialog.settings_edit.source, Source::Soundcard);
  EXPECT_EQ(app.settings.source, Source::Demo);  // nothing before "OK"
  click("Banda dimostrativa (senza radio)", SETTINGS);
  click("Ricevitore I/Q su scheda audio (SoftRock e simili)", SETTINGS);
  click("OK", SETTINGS);

  EXPECT_FALSE(app.windows.settings_open);
  EXPECT_EQ(app.settings.source, Source::Soundcard);
  EXPECT_EQ(load_settings(b.dir.path()).source, Source::Soundcard);
  const std::vector<EngineCommand> commands = sent();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(std::get<cmd::Start>(commands[0]).params.source, Source::Soundcard);
  EXPECT_TRUE(test::find_text("Tipo di ricevitore").empty());  // the window is gone

  // The tab survives closing; the close button discards the edits.
  click("Impostazioni", TOOLBAR);
  click("Varie", SETTINGS);
  click("Annulla", SETTINGS);
  EXPECT_FALSE(app.windows.settings_open);
  click("Impostazioni", TOOLBAR);
  EXPECT_EQ(app.settings_dialog.settings_tab, 2u);
  only("Piano di banda", SETTINGS);
}

// The settings window behind another window, its source changed but not confirmed:
// "Impostazioni" again brings it forward with the change still there.
TEST_F(ControlsFrame, ImpostazioniWhileTheWindowIsOpenBringsItForwardWithItsEdits) {
  frames(2);
  click("Impostazioni", TOOLBAR);
  click("Ricevitore I/Q su scheda audio (SoftRock e simili)", SETTINGS);
  app.windows.keys_help_open = true;
  frames(2);
  ImGui::FocusWindow(ImGui::FindWindowByName("Comandi da tastiera e mouse"));
  frames(1);
  ASSERT_NE(GImGui->NavWindow, ImGui::FindWindowByName(SETTINGS));

  click("Impostazioni", TOOLBAR);
  EXPECT_EQ(app.settings_dialog.settings_edit.source, Source::Soundcard);
  EXPECT_EQ(GImGui->NavWindow, ImGui::FindWindowByName(SETTINGS));
  EXPECT_EQ(GImGui->Windows.back(), ImGui::FindWindowByName(SETTINGS));  // drawn on top
}

TEST_F(ControlsFrame, PerseusRowsAndTheLibraryButtons) {
  frames(2);
  click("Impostazioni", TOOLBAR);
  click("Perseus (Microtelecom), collegato via USB", SETTINGS);
  only("Frequenza centrale, Hz", SETTINGS);
  only("Attenuatore", SETTINGS);
  only("automatica: non trovata", SETTINGS);
  EXPECT_TRUE(test::find_text("Automatica", SETTINGS).empty());

  dialogs->answers = {{.outcome = DialogOutcome::Chosen, .path = "/opt/sdr/perseususb.dll"}};
  click("Sfoglia\u2026", SETTINGS);
  EXPECT_EQ(dialogs->asked, 1);
  EXPECT_EQ(app.settings_dialog.settings_edit.perseus_dll, "/opt/sdr/perseususb.dll");
  only("/opt/sdr/perseususb.dll", SETTINGS);
  click("Automatica", SETTINGS);
  EXPECT_EQ(app.settings_dialog.settings_edit.perseus_dll, "");

  // A path of the usual length reads on one line of its own, under its buttons.
  const std::string path = "/home/operatore/Programmi/SDR-Console-V3/Perseus/perseususb.dll";
  dialogs->answers = {{.outcome = DialogOutcome::Chosen, .path = path}};
  click("Sfoglia\u2026", SETTINGS);
  const test::TextOnScreen shown = only(path, SETTINGS);
  EXPECT_LT(shown.x0, only("Libreria perseususb.dll", SETTINGS).x0 + 2.0f);
  EXPECT_GT(shown.y0, only("Sfoglia\u2026", SETTINGS).y1);
}

// Typed in after a double click: only a whole number in range is taken, whatever the toolkit
// makes of the rest.
TEST_F(ControlsFrame, TheDecoderLimitTakesOnlyAWholeNumberInRange) {
  frames(2);
  click("Impostazioni", TOOLBAR);
  click("Varie", SETTINGS);
  click("Automatico", SETTINGS);
  test::GuiInput in(gui, shell, [&] { update(app, shell); });
  const struct {
    const char* typed;
    std::uint64_t expected;
  } cases[] = {{"-5", 120}, {"2*100", 120}, {"150", 150}, {"401", 150}, {"0", 150}, {"400", 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string shown = std::to_string(app.settings_dialog.settings_edit.max_decoders);
    in.frames(12);  // past the toolkit's double-click time since the last click
    in.double_click_text(shown, SETTINGS);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    in.type(c.typed);
    in.enter();
    in.frame();
    EXPECT_FALSE(ImGui::GetIO().WantTextInput);
    EXPECT_EQ(app.settings_dialog.settings_edit.max_decoders, c.expected);
    only(std::to_string(c.expected), SETTINGS);
  }
}

TEST_F(ControlsFrame, TheDecoderLimitIsDisabledWhileAutomatic) {
  frames(2);
  click("Impostazioni", TOOLBAR);
  click("Varie", SETTINGS);
  const Colour disabled = only("120", SETTINGS).colour;
  click("Automatico", SETTINGS);
  EXPECT_FALSE(app.settings_dialog.settings_edit.adaptive_decoders);
  const Colour enabled = only("120", SETTINGS).colour;
  EXPECT_LT(disabled >> 24, enabled >> 24);  // drawn faded while it cannot be used
}

}  // namespace
}  // namespace koral
