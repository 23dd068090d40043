// The secondary windows and the menus in real frames of the toolkit, driven by its mouse and
// keyboard input.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <memory>
#include <variant>

#include "bare_app.hpp"
#include "support/gui/fake_shell.hpp"
#include "support/gui/gui_input.hpp"
#include "support/gui/screen.hpp"
#include "support/no_sound_server.hpp"
#include "ui/app.hpp"
#include "ui/call_windows.hpp"
#include "ui/colour.hpp"
#include "ui/frame.hpp"
#include "ui/info_windows.hpp"
#include "ui/keys.hpp"
#include "ui/recorder.hpp"
#include "ui/settings_window.hpp"
#include "ui/windows.hpp"

namespace koral {
namespace {

// Half the 96000 Hz rate lies on either side of the 7030000 Hz centre, so BAND.hi is 7030000 +
// 48000 = 7078000 Hz. The call list and tune box tests below rely on that edge.
const FrameInputs BAND = FrameInputs::of(96000.0, 7030000.0, 600.0f);

// One window drawn alone on a bare application, whose sent commands can be read back.
class WindowFrame : public testing::Test {
 protected:
  // The toolkit's context comes first: members are built in order, and the fonts and frames that
  // follow need it.
  test::HeadlessGui gui;
  test::FakeShell shell;
  test::BareApp b;
  // Bound to the member of b, so it must stay declared after b.
  App& app = b.app;

  // Fonts are loaded in the constructor's body, when gui and b already exist.
  WindowFrame() { app.fonts = load_fonts(); }

  // The body stands in for the application's frame: a test passes only the window it wants drawn.
  // The tests' lambdas capture their surroundings by reference, so the returned input must not
  // outlive what they capture.
  test::GuiInput input(std::function<void()> body) { return test::GuiInput(gui, shell, body); }
};

// A ten second, two channel file for the recorder window to show. Progress is a fraction of the
// whole, so 0.25 is 2.5 seconds in and 1.0 is the end.
FileInfo played(double progress) {
  FileInfo f;
  f.name = "20240305_070809Z_7030kHz.wav";
  f.progress = progress;
  f.channels = 2;
  f.sample_rate = 96000;
  f.bits = 24;
  f.duration_s = 10.0;
  return f;
}

// Reduces commands to the index of the variant's alternative, so that a test can compare which
// commands were sent and in what order without comparing what they carry.
std::vector<std::size_t> kinds(const std::vector<EngineCommand>& sent) {
  std::vector<std::size_t> out;
  for (const auto& c : sent) out.push_back(c.index());
  return out;
}

// Two clicks must give two Seek commands whose fraction is the place clicked along the bar, while
// a drag across it must give none.
TEST_F(WindowFrame, TheProgressBarSeeksWhereItIsClickedAndNotWhereItIsDragged) {
  app.playing_file = "/srv/a.wav";
  b.app.engine.engine_state.with([](EngineState& s) { s.file_info = played(0.25); });
  auto in = input([&] { recorder_window(app); });
  // The places below are read from what has been drawn, so the window has to go through its first
  // frames before anything is measured.
  in.frames(2);
  // The bar lies between the channels' row and the information header, across the window.
  const ImVec2 start = test::content_start(RECORDER_TITLE);
  // The window's padding is taken off both sides, which leaves the bar's full width; fractions of
  // it are then fractions of the file.
  const float width = RECORDER_WIDTH - ImGui::GetStyle().WindowPadding.x * 2.0f;
  // The bar has no text to search for, so its height on the screen is taken as the middle between
  // the rows above and below it.
  const float y = (test::lowest_text("I/Q", RECORDER_TITLE).cy() +
                   test::lowest_text("Informazioni sul file", RECORDER_TITLE).cy()) *
                  0.5f;
  (void)b.commands();

  // The left end is fraction 0 and three quarters of the width is 0.75. The drag ends at half the
  // width, so a seek on release would show up as a third command.
  in.click(ImVec2(start.x, y));
  in.click(ImVec2(start.x + width * 0.75f, y));
  in.drag(ImVec2(start.x + 10.0f, y), ImVec2(start.x + width * 0.5f, y));
  // Reading the commands also empties the list, so it is read once and kept for the checks that
  // follow.
  const auto sent = b.commands();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NEAR(std::get<cmd::Seek>(sent[0]).fraction, 0.0, 1e-6);
  EXPECT_NEAR(std::get<cmd::Seek>(sent[1]).fraction, 0.75, 1e-6);
}

// A name longer than the window is wide: the clock and the channels' order stay inside it and
// the order can still be swapped. Played to its end, the file is closed: "Riprendi" and the bar
// do nothing, as the engine would.
TEST_F(WindowFrame, ThePlayerKeepsItsControlsInTheWindowAndOffersNothingPastTheEnd) {
  app.playing_file = "/srv/a.wav";
  FileInfo info = played(0.4);
  info.name = "2024-03-05 prova dell'antenna verticale nuova sui 40 metri di sera.wav";
  info.clock_text = "07:08:13 UTC";
  // The state is replaced under the engine state's own lock-style accessor; the window picks it up
  // in the next frame.
  b.app.engine.engine_state.with([&](EngineState& s) { s.file_info = info; });
  auto in = input([&] { recorder_window(app); });
  in.frames(2);
  const ImGuiWindow* w = ImGui::FindWindowByName(std::string(RECORDER_TITLE).c_str());
  // The right edge is taken from the toolkit's own window record, so the checks hold whatever
  // width the window was given.
  const float right = w->Pos.x + w->Size.x;
  EXPECT_LT(test::lowest_text("07:08:13 UTC", RECORDER_TITLE).x1, right);
  EXPECT_LT(test::lowest_text("I/Q", RECORDER_TITLE).x1, right);
  (void)b.commands();
  // Being drawn inside the window is not enough: the click shows that the control can also be
  // reached, and exactly one SwapIq must come of it.
  in.click_text("I/Q", RECORDER_TITLE);
  ASSERT_EQ(kinds(b.commands()), std::vector<std::size_t>{EngineCommand(cmd::SwapIq{}).index()});

  // Both signs of a finished file are set together, progress at 1.0 and the status text, with the
  // file paused so that the button reads "Riprendi".
  info.progress = 1.0;
  info.paused = true;
  b.app.engine.engine_state.with([&](EngineState& s) {
    s.file_info = info;
    s.status = std::string(STATUS_PLAYBACK_ENDED);
  });
  in.frames(2);
  in.click_text("Riprendi", RECORDER_TITLE);
  const ImVec2 start = test::content_start(RECORDER_TITLE);
  const float y = (test::lowest_text("I/Q", RECORDER_TITLE).cy() +
                   test::lowest_text("Informazioni sul file", RECORDER_TITLE).cy()) *
                  0.5f;
  // A click 40 pixels into the bar would be a seek while the file plays. Together with "Riprendi"
  // above it must leave the command list empty.
  in.click(ImVec2(start.x + 40.0f, y));
  EXPECT_TRUE(b.commands().empty());
  // "Stop" must still work at the end of the file, since it is what clears playing_file.
  in.click_text("Stop", RECORDER_TITLE);
  EXPECT_FALSE(app.playing_file.has_value());  // back to the live source
}

TEST_F(WindowFrame, TheRecorderMenusCarryOutTheirEntries) {
  b.app.engine.engine_state.with([](EngineState& s) { s.centre_hz = 7030000.0; });
  // The folder does not exist yet; starting a recording has to create it, which is checked below.
  app.settings.rec_folder = (b.dir / "Recordings").string();
  auto in = input([&] { recorder_window(app); });
  in.frames(2);
  const std::string_view W = RECORDER_TITLE;

  // "Pausa" and "Stop" do nothing while nothing plays or records.
  in.click_text("Pausa", W);
  in.click_text("Stop", W);
  EXPECT_TRUE(b.commands().empty());

  in.click_text("Registra", W);
  // No window is named here because the entry is drawn in the menu's popup, not in the recorder
  // window.
  in.click_text("Avvia registrazione");
  EXPECT_TRUE(std::filesystem::is_directory(b.dir / "Recordings"));
  auto sent = b.commands();
  ASSERT_EQ(sent.size(), 1u);
  // The path sent to the engine and the one remembered in the settings must be the same, since
  // "Ultimo registrato" later plays the remembered one.
  EXPECT_EQ(std::get<cmd::StartRecording>(sent[0]).path, app.settings.last_recorded);

  // Once the engine shows the recording the menu offers to stop it.
  b.app.engine.engine_state.with([](EngineState& s) { s.recording = RecordingInfo{"x.wav", 1.0}; });
  // The button's text follows the engine's state, so a frame has to be drawn with the new state
  // before "In registrazione" can be found.
  in.frame();
  in.click_text("In registrazione", W);
  // While a recording runs the menu offers the stop entry in place of the start entry, not beside
  // it.
  EXPECT_TRUE(test::find_text("Avvia registrazione").empty());
  in.click_text("Ferma registrazione");
  sent = b.commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<cmd::StopRecording>(sent[0]));

  // "Ultimo registrato" plays the file just named; "Ciclo" then asks for looping.
  b.app.engine.engine_state.with([](EngineState& s) { s.recording.reset(); });
  in.click_text("Riproduci", W);
  in.click_text("Ultimo registrato");
  // The file to play is kept in playing_file, and playing it goes to the engine as an ordinary
  // Start. The Loop command comes after it, from the separate click on "Ciclo".
  EXPECT_EQ(app.playing_file, app.settings.last_recorded);
  in.click_text("Ciclo", W);
  EXPECT_EQ(kinds(b.commands()), (std::vector<std::size_t>{EngineCommand(cmd::Start{}).index(),
                                                           EngineCommand(cmd::Loop{}).index()}));
}

TEST_F(WindowFrame, DisabledReplayEntriesDoNothingOnFreshSettings) {
  // Nothing has been played or recorded with these settings, so neither entry has a file to offer.
  auto in = input([&] { recorder_window(app); });
  in.frames(2);
  in.click_text("Riproduci", RECORDER_TITLE);
  // Disabled entries neither act nor close the menu.
  in.click_text("Ultimo riprodotto");
  // This entry can be clicked without opening the menu again only because the click on the
  // disabled one before it left the menu open.
  in.click_text("Ultimo registrato");
  EXPECT_FALSE(app.playing_file);
  EXPECT_TRUE(b.commands().empty());
}

TEST_F(WindowFrame, TheCallListSortsByItsHeadersAndTunesOnADoubleClick) {
  // The two calls are chosen so that the orders differ: by time with the latest first and by name
  // DL2BB leads, by frequency OK1AA does.
  b.app.engine.engine_state.with([](EngineState& s) {
    s.calls = {CallEntry{.call = "OK1AA", .freq_hz = 7010000.0, .utc = "0001"},
               CallEntry{.call = "DL2BB", .freq_hz = 7100000.0, .utc = "2359"}};
  });
  auto in = input([&] { call_list_window(app, BAND); });
  in.frames(2);
  const std::string_view W = CALL_LIST_TITLE;
  // Tells the order from the screen, not from the list: the call drawn higher up is the first row.
  // at() throws if a call is not drawn, so a missing row fails the test.
  const auto first_call = [&] {
    const auto a = test::find_text("OK1AA", W);
    const auto d = test::find_text("DL2BB", W);
    return a.at(0).y0 < d.at(0).y0 ? "OK1AA" : "DL2BB";
  };

  in.click_text("UTC", W);
  EXPECT_EQ(app.call_windows.call_sort_column, SORT_BY_UTC);
  EXPECT_STREQ(first_call(), "DL2BB");  // 2359 before 0001
  // DL2BB at 7100 kHz lies beyond the band's upper edge.
  in.double_click_text("DL2BB", W);
  // The call's 7100000 Hz is held to the band's edge, 7078000 Hz, and the same value must reach
  // both the settings and the engine's parameters.
  EXPECT_EQ(app.settings.rx_hz, BAND.hi);
  EXPECT_EQ(b.params().rx_hz, BAND.hi);
  in.click_text("Nominativo", W);
  EXPECT_EQ(app.call_windows.call_sort_column, SORT_BY_CALL);
  EXPECT_STREQ(first_call(), "DL2BB");
  // Names and frequencies sort upwards on the first click, unlike the times: 7010000 Hz stands
  // above 7100000 Hz.
  in.click_text("Frequenza", W);
  EXPECT_EQ(app.call_windows.call_sort_column, SORT_BY_FREQUENCY);
  EXPECT_STREQ(first_call(), "OK1AA");
  // The receive frequency is still at the band's edge from the earlier double click, so any tuning
  // to 7010000 Hz would be seen here.
  in.click_text("OK1AA", W);  // a single click tunes nothing
  EXPECT_EQ(app.settings.rx_hz, BAND.hi);
  in.double_click_text("OK1AA", W);
  EXPECT_EQ(app.settings.rx_hz, 7010000.0);
  EXPECT_TRUE(test::window_shown(CALL_LIST_TITLE));  // the window stays
}

TEST_F(WindowFrame, AnEmptyCallListSaysSoUnderItsHeaders) {
  auto in = input([&] { call_list_window(app, BAND); });
  in.frames(2);
  const auto header = test::find_text("Frequenza", CALL_LIST_TITLE);
  const auto empty = test::find_text("Nessun nominativo verificato per ora", CALL_LIST_TITLE);
  const auto hint =
      test::find_text("Doppio clic su un nominativo per sintonizzarlo", CALL_LIST_TITLE);
  // Exactly one of each text is required before the first element is used; this also rules out the
  // message being repeated in several columns.
  ASSERT_EQ(header.size(), 1u);
  ASSERT_EQ(empty.size(), 1u);
  ASSERT_EQ(hint.size(), 1u);
  // Screen heights grow downwards, so a smaller y0 is higher: headers, then the message, then the
  // hint.
  EXPECT_LT(header[0].y0, empty[0].y0);
  EXPECT_LT(empty[0].y0, hint[0].y0);
  EXPECT_EQ(empty[0].colour, rgb(160, 160, 160));
}

TEST_F(WindowFrame, WatchListEditsReachTheEngineInTheSameFrame) {
  app.windows.watch_list_open = true;
  auto in = input([&] { watch_list_window(app); });
  in.frames(2);
  // The pointer is only good for reading the window's place and size here; the text field has no
  // label to search for.
  ImGuiWindow* w = ImGui::FindWindowByName(std::string(WATCH_LIST_TITLE).c_str());
  ASSERT_NE(w, nullptr);
  // Below the text: the cursor goes to the end of the list.
  in.click(ImVec2(w->Pos.x + w->Size.x * 0.5f, w->Pos.y + w->Size.y * 0.6f));
  // Typed text goes to the field only if it holds the keyboard, so without this check a missed
  // click would look like a fault in the list.
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  in.type("I1ABC");
  // The text starts with a comment line that ends in a newline, so the call typed at the end
  // becomes a line of its own. The settings keep the comment, the engine gets only the call.
  EXPECT_EQ(app.settings.watch_list, "// un nominativo per riga\nI1ABC");
  EXPECT_EQ(b.params().watch_calls, std::vector<std::string>{"I1ABC"});
  // A further comment line changes the stored text but not the calls the engine watches.
  in.type("\n// solo un commento");
  EXPECT_EQ(app.settings.watch_list, "// un nominativo per riga\nI1ABC\n// solo un commento");
  EXPECT_EQ(b.params().watch_calls, std::vector<std::string>{"I1ABC"});
}

TEST_F(WindowFrame, TheTuneBoxTakesTheKeyboardAndTunesOnEnter) {
  app.windows.tune_open = true;
  // The text is in kilohertz, with a space between thousands and a comma for the decimals: "7
  // 030,5" is 7030.5 kHz, or 7030500 Hz.
  app.call_windows.tune_text = "7 030,5";
  // The window is drawn only while its flag is set, so once Enter has cleared the flag it is gone
  // from the next frame.
  auto in = input([&] {
    if (app.windows.tune_open) tune_window(app, BAND);
  });
  in.frames(3);
  EXPECT_TRUE(ImGui::GetIO().WantTextInput);  // focused without a click
  in.enter();
  EXPECT_EQ(app.settings.rx_hz, 7030500.0);
  // Tuning from the box also moves the view, so that the new frequency is in the middle of the
  // picture.
  EXPECT_EQ(app.view.view_center_hz, 7030500.0);
  EXPECT_FALSE(app.windows.tune_open);
}

TEST_F(WindowFrame, TheTuneButtonCountsWhileTheFieldHoldsTheKeyboard) {
  app.windows.tune_open = true;
  app.call_windows.tune_text = "7078";  // the band's upper edge is inside
  auto in = input([&] {
    if (app.windows.tune_open) tune_window(app, BAND);
  });
  in.frames(3);
  // The point of the test is a click made while the field is being edited, so the field must hold
  // the keyboard first.
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  in.click_text("Sintonizza", TUNE_TITLE);  // the lowest: the button, not the title
  // 7078 kHz is exactly BAND.hi, and the edge itself is accepted; the next test goes one kilohertz
  // further and is refused.
  EXPECT_EQ(app.settings.rx_hz, 7078000.0);
  EXPECT_FALSE(app.windows.tune_open);
}

TEST_F(WindowFrame, AnEnterThatTunesNothingLeavesTheTextToCorrect) {
  app.windows.tune_open = true;
  app.call_windows.tune_text = "7079";  // a kilohertz beyond the band
  auto in = input([&] {
    if (app.windows.tune_open) tune_window(app, BAND);
  });
  in.frames(3);
  in.enter();
  EXPECT_EQ(app.status_line, "Frequenza fuori dalla banda ricevuta");
  EXPECT_TRUE(app.windows.tune_open);
  // The refused frequency must leave the fresh settings' receive frequency as it was, not hold it
  // to the nearest edge as the call list does.
  EXPECT_EQ(app.settings.rx_hz, 7024180.0);
  // Enter ends the editing, so the window needs frames to give the field the keyboard back.
  in.frames(2);
  EXPECT_TRUE(ImGui::GetIO().WantTextInput);  // the field has the keyboard again
  // Taking the keyboard selects the whole text, so typing replaces it.
  in.type("7 030,5");
  in.enter();
  EXPECT_EQ(app.settings.rx_hz, 7030500.0);
  EXPECT_FALSE(app.windows.tune_open);
}

TEST_F(WindowFrame, ThePaletteSlidersReachTheEndsOfTheirRanges) {
  app.windows.waterfall_settings_open = true;
  auto in = input([&] { waterfall_settings_window(app); });
  in.frames(2);
  const float left = test::content_start(WATERFALL_SETTINGS_TITLE).x;
  for (const PaletteSlider& s : PALETTE_SLIDERS) {
    SCOPED_TRACE(std::string(s.label));
    // Each slider stands left of its label, on the label's line.
    const test::TextOnScreen label = test::lowest_text(s.label, WATERFALL_SETTINGS_TITLE);
    // The label is drawn one inner spacing to the right of the slider; two pixels more bring the
    // click just inside the slider's right end.
    const float right = label.x0 - ImGui::GetStyle().ItemInnerSpacing.x - 2.0f;
    in.click(ImVec2(left + 1.0f, label.cy()));
    // Exact equality holds because the toolkit centres the grab on the pointer and stops it at the
    // ends, so a click a pixel or two from an end gives the limit itself.
    EXPECT_EQ(app.settings.*s.field, s.min);
    in.click(ImVec2(right, label.cy()));
    EXPECT_EQ(app.settings.*s.field, s.max);
  }
  // The loop takes its limits from the table, so it would pass with any limits; these lines fix
  // the actual values.
  EXPECT_EQ(PALETTE_SLIDERS[0].min, -1.0f);
  EXPECT_EQ(PALETTE_SLIDERS[1].max, 1.0f);
  EXPECT_EQ(PALETTE_SLIDERS[2].min, 0.3f);
  EXPECT_EQ(PALETTE_SLIDERS[2].max, 3.0f);
  // The palette affects only the drawing, so moving its sliders must send the engine nothing.
  EXPECT_TRUE(b.commands().empty());
}

// A value typed into a slider (Ctrl+click, where "*" multiplies the value shown) stays within
// the slider's range; one that is no number leaves the value as it was.
TEST_F(WindowFrame, AValueTypedIntoAPaletteSliderStaysInItsRange) {
  struct Case {
    std::string_view label;
    float Settings::*field;
    const char* typed;
    float expected;
  };
  // The cases run in order on the same settings, and the last one depends on it: "*1e39"
  // multiplies the value left by the case before, so brightness must be 0 by then.
  const Case cases[] = {
      {"Contrasto", &Settings::contrast, "5", 1.0f},
      {"Gamma", &Settings::gamma, "0", 0.3f},
      {"Luminosità", &Settings::brightness, "1e39", 1.0f},  // beyond a float: infinity
      {"Luminosità", &Settings::brightness, "-2", -1.0f},
      {"Contrasto", &Settings::contrast, "0.25", 0.25f},
      {"Luminosità", &Settings::brightness, "0", 0.0f},
      {"Luminosità", &Settings::brightness, "*1e39", 0.0f},  // 0 times infinity: no number
  };
  app.windows.waterfall_settings_open = true;
  auto in = input([&] { waterfall_settings_window(app); });
  in.frames(2);
  const float left = test::content_start(WATERFALL_SETTINGS_TITLE).x;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.typed);
    const test::TextOnScreen label = test::lowest_text(c.label, WATERFALL_SETTINGS_TITLE);
    // Ctrl must be let go before typing, because a text field ignores characters that arrive while
    // it is held.
    ImGui::GetIO().KeyCtrl = true;  // a Ctrl+click makes the slider a text field
    in.click(ImVec2(left + 20.0f, label.cy()));
    ImGui::GetIO().KeyCtrl = false;
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    in.type(c.typed);
    in.enter();
    // Values are compared exactly: 5 is held to 1.0, -2 to -1.0, while 0.25 lies within the range
    // and is kept as typed.
    EXPECT_EQ(app.settings.*c.field, c.expected);
  }
}

TEST_F(WindowFrame, TheGammaMovedWhileTheSettingsWindowIsOpenStaysAfterItsOK) {
  app.settings_dialog.device_lists = DeviceLists{};  // listed once already
  // The dialog is opened before gamma moves, so any settings it holds from its opening carry the
  // old gamma; confirming it must not bring that back.
  open_settings_dialog(app);
  auto in = input([&] { waterfall_settings_window(app); });
  in.frames(2);
  const test::TextOnScreen label = test::lowest_text("Gamma", WATERFALL_SETTINGS_TITLE);
  in.click(ImVec2(label.x0 - ImGui::GetStyle().ItemInnerSpacing.x - 2.0f, label.cy()));
  ASSERT_EQ(app.settings.gamma, 3.0f);
  apply_settings_ok(app);
  EXPECT_FALSE(app.windows.settings_open);
  EXPECT_EQ(app.settings.gamma, 3.0f);
  // The file is checked as well as the memory: a stale gamma written at "OK" would otherwise come
  // back only at the next start.
  EXPECT_EQ(load_settings(b.dir.path()).gamma, 3.0f);
}

// Whether the window drew anything with a texture other than the font atlas.
bool draws_an_image(std::string_view title, ImTextureID texture) {
  // A window that was never drawn has no record in the toolkit, which counts as drawing no image.
  ImGuiWindow* w = ImGui::FindWindowByName(std::string(title).c_str());
  if (!w) return false;
  // The element count matters because a draw list may hold commands that draw nothing.
  return std::any_of(w->DrawList->CmdBuffer.begin(), w->DrawList->CmdBuffer.end(),
                     [&](const ImDrawCmd& c) { return c.TextureId == texture && c.ElemCount > 0; });
}

TEST_F(WindowFrame, TheAboutBoxShowsTheLogoOnlyWhenThereIsOne) {
  auto in = input([&] { about_window(app); });
  in.frames(2);
  // The height without the logo is the measure for the last check, where the window must have
  // grown by at least the logo's size.
  const float without = ImGui::FindWindowByName("Informazioni")->Size.y;
  // No picture stands behind the id: the frames have no window, and the test only looks for the id
  // among the draw commands.
  const TextureHandle logo{.id = 77, .width = 128, .height = 128};
  EXPECT_FALSE(draws_an_image(ABOUT_TITLE, logo.toolkit_id()));
  app.logo_texture = logo;
  in.frames(2);
  EXPECT_TRUE(draws_an_image(ABOUT_TITLE, logo.toolkit_id()));
  EXPECT_GE(ImGui::FindWindowByName("Informazioni")->Size.y, without + ABOUT_LOGO_SIZE);
}

TEST_F(WindowFrame, EachSmallWindowClosesWithItsCloseButton) {
  struct Case {
    std::string_view title;
    bool WindowFlags::*flag;
    std::function<void()> draw;
  };
  // The title finds the window, the flag opens it and shows whether it closed, and the function
  // draws it; the three must belong together in a row.
  const Case cases[] = {
      {WATERFALL_SETTINGS_TITLE, &WindowFlags::waterfall_settings_open,
       [&] { waterfall_settings_window(app); }},
      {ABOUT_TITLE, &WindowFlags::about_open, [&] { about_window(app); }},
      {KEYS_HELP_TITLE, &WindowFlags::keys_help_open, [&] { keys_help_window(app); }},
      {RECORDER_TITLE, &WindowFlags::recorder_open, [&] { recorder_window(app); }},
      {CALL_LIST_TITLE, &WindowFlags::call_list_open, [&] { call_list_window(app, BAND); }},
      {WATCH_LIST_TITLE, &WindowFlags::watch_list_open, [&] { watch_list_window(app); }},
      {TUNE_TITLE, &WindowFlags::tune_open, [&] { tune_window(app, BAND); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title));
    app.windows.*c.flag = true;
    auto in = input([&] {
      // The flag is read afresh in each frame, as the pointer to member allows, so the window
      // stops being drawn once its button has cleared it.
      if (app.windows.*c.flag) c.draw();
    });
    in.frames(2);
    ImGuiWindow* w = ImGui::FindWindowByName(std::string(c.title).c_str());
    ASSERT_NE(w, nullptr);
    // The close button sits at the right end of the title bar.
    const float bar = ImGui::GetFrameHeight();
    // Half a title bar's height in from the frame padding, and half a bar down, falls within the
    // button whatever the font size.
    in.click(ImVec2(w->Pos.x + w->Size.x - ImGui::GetStyle().FramePadding.x - bar * 0.5f,
                    w->Pos.y + bar * 0.5f));
    EXPECT_FALSE(app.windows.*c.flag);
  }
}

// The whole frame of an application whose engine starts no source.
class MenuFrame : public testing::Test {
 protected:
  // Declared before the application so that it is in place when the engine starts, and is removed
  // only after the application is gone.
  test::NoSoundServer no_sound;
  test::TempDir dir;
  test::HeadlessGui gui;
  test::FakeShell shell;
  // Built from dir and shell, so it must be declared after them; members are destroyed in reverse,
  // so the application also goes before both.
  std::unique_ptr<App> app =
      make_app(shell, AppOptions{.data_dir = dir.path(),
                                 .open_source = [](const StartParams&) -> Result<OpenedSource> {
                                   // Opening a source fails with a message instead of starting
                                   // one, so these tests run the whole interface with no signal
                                   // behind it.
                                   return Failure{"nessuna sorgente"};
                                 }});
  test::GuiInput in{gui, shell, [this] { update(*app, shell); }};

  MenuFrame() { in.frames(2); }

  // The toolkit gives the popup of a first-level menu the same window name whichever menu is open,
  // so one name serves them all. The entry's text includes the shortcut shown beside it.
  void choose(std::string_view menu, std::string_view entry) {
    in.click_text(menu, "##MainMenuBar");
    in.click_text(entry, "##Menu_00");
  }
};

TEST_F(MenuFrame, TheViewMenuOpensTheWindows) {
  ASSERT_TRUE(app->logo_texture);
  const std::pair<std::string_view, bool WindowFlags::*> entries[] = {
      {"Registratore", &WindowFlags::recorder_open},
      {"Lista nominativi", &WindowFlags::call_list_open},
      {"Lista di controllo", &WindowFlags::watch_list_open},
      {"Impostazioni cascata…", &WindowFlags::waterfall_settings_open},
      {"Impostazioni…", &WindowFlags::settings_open}};
  for (const auto& [entry, flag] : entries) {
    choose("Vista", entry);
    EXPECT_TRUE(app->windows.*flag) << entry;
  }
  // An entry only sets a flag; one more frame makes sure the windows have been drawn with it.
  in.frame();
  EXPECT_TRUE(test::window_shown(RECORDER_TITLE));
  EXPECT_TRUE(test::window_shown(CALL_LIST_TITLE));
}

// Escape closes whichever menu or drop-down is open, and the arrow keys still step the
// receive frequency afterwards: the toolkit's keyboard navigation stays off.
TEST_F(MenuFrame, EscapeClosesAnOpenMenuOrDropDown) {
  // The last case opens a drop-down inside the recorder, so that window must already be on the
  // screen.
  app->windows.recorder_open = true;
  in.frames(2);
  const struct {
    const char* name;
    std::function<void()> open;
  } cases[] = {
      {"a menu of the menu bar", [&] { in.click_text("Vista", "##MainMenuBar"); }},
      {"the labels' box of the toolbar", [&] { in.click_text("Etichette: verificate", "##toolbar"); }},
      {"a drop-down of the recorder", [&] { in.click_text("Riproduci", RECORDER_TITLE); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    // With these flags the toolkit ignores the name and reports a popup of any kind at any level,
    // so one check suits menus and drop-downs alike.
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
    shell.keys = {KeyPress{.key = ShellKey::Escape}};
    in.frames(2);
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
  }
  EXPECT_EQ(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard, 0);
  const double rx = app->settings.rx_hz;
  shell.keys = {KeyPress{.key = ShellKey::PageUp}};
  in.frame();
  // PageUp steps by 1000 Hz. The step also shows that no popup is left holding the keyboard.
  EXPECT_EQ(app->settings.rx_hz, rx + 1000.0);
}

TEST_F(MenuFrame, TheThemeCheckboxSwitchesAndSavesAndLeavesTheMenuOpen) {
  in.click_text("Vista", "##MainMenuBar");
  in.click_text("Tema scuro", "##Menu_00");
  EXPECT_FALSE(app->settings.dark_mode);
  // The theme is written to the file at the click itself, with no later saving step in the test.
  EXPECT_NE(test::read_file(dir / "settings.json").find("\"dark_mode\": false"), std::string::npos);
  in.click_text("Sempre in primo piano", "##Menu_00");  // the menu is still open
  EXPECT_TRUE(app->settings.always_on_top);
  // The shell records the level requests it receives: one after the first click, and a second,
  // back to normal, after the next.
  EXPECT_EQ(shell.levels, std::vector<WindowLevel>{WindowLevel::AlwaysOnTop});
  in.click_text("Sempre in primo piano", "##Menu_00");
  EXPECT_EQ(shell.levels,
            (std::vector<WindowLevel>{WindowLevel::AlwaysOnTop, WindowLevel::Normal}));
}

TEST_F(MenuFrame, CommandsAndHelpEntries) {
  app->settings.rx_hz = 7024180.0;
  choose("Comandi", "Sintonizza a…   Ctrl+F");
  EXPECT_TRUE(app->windows.tune_open);
  // The box is filled with the receive frequency in kilohertz without trailing zeros: 7024180 Hz
  // becomes "7024.18".
  EXPECT_EQ(app->call_windows.tune_text, "7024.18");
  // The view is first moved 14180 Hz away from the receive frequency, so that the jump back can be
  // seen.
  app->view.view_center_hz = 7010000.0;
  choose("Comandi", "Vai a RX   Home");
  EXPECT_EQ(app->view.view_center_hz, 7024180.0);
  in.click_text("Comandi", "##MainMenuBar");
  in.click_text("Mostra tutta la banda", "##Menu_00");
  EXPECT_EQ(app->view.view_center_hz, 7030000.0);  // the band's centre, before the panel's clamp
  choose("Aiuto", "Comandi da tastiera e mouse");
  EXPECT_TRUE(app->windows.keys_help_open);
  choose("Aiuto", "Informazioni");
  EXPECT_TRUE(app->windows.about_open);
  in.frame();
  EXPECT_TRUE(test::window_shown(KEYS_HELP_TITLE));
  EXPECT_TRUE(test::window_shown(ABOUT_TITLE));
}

TEST_F(MenuFrame, PlusAndMinusTypedIntoTheTuneBoxDoNotZoom) {
  choose("Comandi", "Sintonizza a…   Ctrl+F");
  in.frames(2);
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  const double zoom = app->view.view_hz_per_px;
  // Key presses for the application's shortcuts and characters for the toolkit's fields arrive by
  // separate ways, so the test supplies both, as a real keyboard would.
  shell.keys = {KeyPress{.key = ShellKey::Plus}, KeyPress{.key = ShellKey::Minus}};
  in.type("+-");
  EXPECT_EQ(app->view.view_hz_per_px, zoom);
  EXPECT_EQ(app->call_windows.tune_text,
            "+-");  // the whole text was selected when the field took the keys
}

// The toolkit keeps a field's caret from one opening to the next: typed at the old caret, a new
// frequency would land inside the old one's digits and tune somewhere else.
TEST_F(MenuFrame, EveryOpeningOfTheTuneBoxOffersTheReceiveFrequencyToTypeOver) {
  const auto by_menu = [&] { choose("Comandi", "Sintonizza a…   Ctrl+F"); };
  const auto by_keys = [&] {
    // The press is seen by the next frame, which the line after it draws, and takes the place of
    // the menu's clicks.
    shell.keys = {KeyPress{.key = ShellKey::F, .ctrl = true}};
    in.frame();
  };
  struct Opening {
    const char* how;
    std::function<void()> open;
    const char* typed;
    double tuned_hz;
  };
  // The openings share one application, so each starts from the frequency the one before it tuned.
  // The typed forms cover a decimal comma, no decimals and a decimal point.
  const Opening openings[] = {
      {"first, from the menu", by_menu, "7030,5", 7030500.0},
      {"second, with Ctrl+F", by_keys, "7010", 7010000.0},
      {"third, from the menu", by_menu, "7041.25", 7041250.0},
  };
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.how);
    // Taken before the box opens, because typing and Enter change the receive frequency it is made
    // from.
    const std::string shown = tune_text_of(app->settings.rx_hz);
    o.open();
    in.frames(2);
    ASSERT_TRUE(app->windows.tune_open);
    EXPECT_FALSE(test::find_text(shown, TUNE_TITLE).empty()) << shown;
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    // Nothing is selected or deleted by the test itself: "7010" gives 7010000 Hz only if it
    // replaces the text on show instead of joining it.
    in.type(o.typed);
    in.enter();
    EXPECT_EQ(app->settings.rx_hz, o.tuned_hz);
    EXPECT_FALSE(app->windows.tune_open);
  }
}

TEST_F(MenuFrame, ExitClosesTheWindow) {
  // Checked first so that the request seen afterwards can only come from the menu entry.
  EXPECT_FALSE(shell.close_requested);
  choose("File", "Esci");
  EXPECT_TRUE(shell.close_requested);
}

}  // namespace
}  // namespace koral
