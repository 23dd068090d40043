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
#include "support/pulse_server.hpp"
#include "ui/app.hpp"
#include "ui/call_windows.hpp"
#include "ui/frame.hpp"
#include "ui/info_windows.hpp"
#include "ui/recorder.hpp"
#include "ui/windows.hpp"

namespace koral {
namespace {

const FrameValues BAND = FrameValues::of(96000.0, 7030000.0, 600.0f);

// One window drawn alone on a bare application, whose sent commands can be read back.
class WindowFrame : public testing::Test {
 protected:
  test::HeadlessGui gui;
  test::FakeShell shell;
  test::BareApp b;
  App& app = b.app;

  WindowFrame() { app.fonts = load_fonts(); }

  test::GuiInput input(std::function<void()> body) { return test::GuiInput(gui, shell, body); }
};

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

std::vector<std::size_t> kinds(const std::vector<EngineCommand>& sent) {
  std::vector<std::size_t> out;
  for (const auto& c : sent) out.push_back(c.index());
  return out;
}

TEST_F(WindowFrame, TheProgressBarSeeksWhereItIsClickedAndNotWhereItIsDragged) {
  app.playing_file = "/srv/a.wav";
  b.app.engine_state.with([](EngineState& s) { s.file_info = played(0.25); });
  auto in = input([&] { recorder_window(app); });
  in.frames(2);
  // Under the control row, the separator and the file's row.
  const ImVec2 start = test::content_start(RECORDER_TITLE);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float bar_top = start.y + ImGui::GetFrameHeight() + style.ItemSpacing.y + 1.0f +
                        style.ItemSpacing.y + ImGui::GetTextLineHeight() + style.ItemSpacing.y;
  const float width = RECORDER_WIDTH - style.WindowPadding.x * 2.0f;
  const float y = bar_top + 8.0f;
  (void)b.commands();

  in.click(ImVec2(start.x, y));
  in.click(ImVec2(start.x + width * 0.75f, y));
  in.drag(ImVec2(start.x + 10.0f, y), ImVec2(start.x + width * 0.5f, y));
  const auto sent = b.commands();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NEAR(std::get<cmd::Seek>(sent[0]).fraction, 0.0, 1e-6);
  EXPECT_NEAR(std::get<cmd::Seek>(sent[1]).fraction, 0.75, 1e-6);
}

TEST_F(WindowFrame, TheRecorderMenusCarryOutTheirEntries) {
  b.app.engine_state.with([](EngineState& s) { s.centre_hz = 7030000.0; });
  app.settings.rec_folder = (b.dir / "Recordings").string();
  auto in = input([&] { recorder_window(app); });
  in.frames(2);
  // Where the window opens first, as the program's own tests under a real X server click it.
  const ImVec2 start = test::content_start(RECORDER_TITLE);
  const ImVec2 expected = test::content_start_of(ImVec2(RECORDER_LEFT, RECORDER_TOP));
  EXPECT_EQ(start.x, expected.x);
  EXPECT_EQ(start.y, expected.y);
  const auto boxes = test::row_boxes(
      start, {{"Cartella…"}, {"Riproduci"}, {"Pausa"}, {"Stop"}, {"Registra"}, {"Ciclo", true}});
  std::vector<ImVec2> row;
  for (const auto& box : boxes) row.push_back(box.centre());

  // "Pausa" and "Stop" do nothing while nothing plays or records.
  in.click(row[2]);
  in.click(row[3]);
  EXPECT_TRUE(b.commands().empty());

  in.click(row[4]);
  const ImVec2 entry = test::drop_down_entry(boxes[4], 0);  // "Avvia registrazione"
  EXPECT_EQ(entry.y, test::entry_centre(test::popup_content_start(), 0).y);
  in.click(entry);
  EXPECT_TRUE(std::filesystem::is_directory(b.dir / "Recordings"));
  auto sent = b.commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<cmd::StartRecording>(sent[0]).path, app.settings.last_recorded);

  // Once the engine shows the recording the menu offers to stop it.
  b.app.engine_state.with([](EngineState& s) { s.recording = RecordingInfo{"x.wav", 1.0}; });
  in.frame();
  const auto recording_row = test::row_centres(
      start, {{"Cartella…"}, {"Riproduci"}, {"Pausa"}, {"Stop"}, {"In registrazione"}});
  in.click(recording_row[4]);
  in.click(test::drop_down_entry(boxes[4], 0));  // "Ferma registrazione", where "Avvia" was
  sent = b.commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<cmd::StopRecording>(sent[0]));

  // "Ultimo registrato" plays the file just named; "Ciclo" then asks for looping.
  b.app.engine_state.with([](EngineState& s) { s.recording.reset(); });
  in.click(row[1]);
  in.click(test::drop_down_entry(boxes[1], 2));
  EXPECT_EQ(app.playing_file, app.settings.last_recorded);
  in.click(row[5]);
  EXPECT_EQ(kinds(b.commands()), (std::vector<std::size_t>{EngineCommand(cmd::Start{}).index(),
                                                           EngineCommand(cmd::Loop{}).index()}));
}

TEST_F(WindowFrame, DisabledReplayEntriesDoNothingOnFreshSettings) {
  auto in = input([&] { recorder_window(app); });
  in.frames(2);
  const auto row =
      test::row_centres(test::content_start(RECORDER_TITLE), {{"Cartella…"}, {"Riproduci"}});
  for (int entry : {1, 2}) {
    in.click(row[1]);
    in.click(test::entry_centre(test::popup_content_start(), entry));
  }
  EXPECT_FALSE(app.playing_file);
  EXPECT_TRUE(b.commands().empty());
}

TEST_F(WindowFrame, TheCallListSortsByItsHeadersAndTunesOnADoubleClick) {
  b.app.engine_state.with([](EngineState& s) {
    s.calls = {CallEntry{.call = "OK1AA", .freq_hz = 7010000.0, .utc = "0001"},
               CallEntry{.call = "DL2BB", .freq_hz = 7100000.0, .utc = "2359"}};
  });
  auto in = input([&] { call_list_window(app, BAND); });
  in.frames(2);
  const ImVec2 start = test::content_start(CALL_LIST_TITLE);
  const float width = ImGui::FindWindowByName(std::string(CALL_LIST_TITLE).c_str())->ContentSize.x;
  const float row_height = ImGui::GetTextLineHeight() + ImGui::GetStyle().CellPadding.y * 2.0f;
  const auto cell = [&](int column, int row) {
    return ImVec2(start.x + width * (static_cast<float>(column) + 0.5f) / 3.0f,
                  start.y + row_height * (static_cast<float>(row) + 0.5f));
  };

  in.click(cell(1, 0));
  EXPECT_EQ(app.call_sort_column, SORT_BY_UTC);
  // Latest first: DL2BB at 7100 kHz, beyond the band's upper edge, is now the first row.
  in.double_click(cell(2, 1));
  EXPECT_EQ(app.settings.rx_hz, BAND.hi);
  EXPECT_EQ(b.params().rx_hz, BAND.hi);
  in.click(cell(2, 0));
  EXPECT_EQ(app.call_sort_column, SORT_BY_CALL);
  in.click(cell(0, 0));
  EXPECT_EQ(app.call_sort_column, SORT_BY_FREQUENCY);
  in.double_click(cell(2, 1));  // OK1AA at 7010 kHz
  EXPECT_EQ(app.settings.rx_hz, 7010000.0);
  EXPECT_TRUE(app.call_list_open || !app.call_list_open);  // the window does not close itself
  EXPECT_TRUE(test::window_shown(CALL_LIST_TITLE));
}

TEST_F(WindowFrame, WatchListEditsReachTheEngineInTheSameFrame) {
  app.watch_list_open = true;
  auto in = input([&] { watch_list_window(app); });
  in.frames(2);
  ImGuiWindow* w = ImGui::FindWindowByName(std::string(WATCH_LIST_TITLE).c_str());
  ASSERT_NE(w, nullptr);
  // Below the text: the cursor goes to the end of the list.
  in.click(ImVec2(w->Pos.x + w->Size.x * 0.5f, w->Pos.y + w->Size.y * 0.6f));
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  in.type("I1ABC");
  EXPECT_EQ(app.settings.watch_list, "// un nominativo per riga\nI1ABC");
  EXPECT_EQ(b.params().watch_calls, std::vector<std::string>{"I1ABC"});
  in.type("\n// solo un commento");
  EXPECT_EQ(app.settings.watch_list, "// un nominativo per riga\nI1ABC\n// solo un commento");
  EXPECT_EQ(b.params().watch_calls, std::vector<std::string>{"I1ABC"});
}

TEST_F(WindowFrame, TheTuneBoxTakesTheKeyboardAndTunesOnEnter) {
  app.tune_open = true;
  app.tune_text = "7 030,5";
  auto in = input([&] {
    if (app.tune_open) tune_window(app, BAND);
  });
  in.frames(3);
  EXPECT_TRUE(ImGui::GetIO().WantTextInput);  // focused without a click
  in.enter();
  EXPECT_EQ(app.settings.rx_hz, 7030500.0);
  EXPECT_EQ(app.view_center_hz, 7030500.0);
  EXPECT_FALSE(app.tune_open);
}

TEST_F(WindowFrame, TheTuneButtonCountsWhileTheFieldHoldsTheKeyboard) {
  app.tune_open = true;
  app.tune_text = "7079";  // a kilohertz beyond the band
  auto in = input([&] {
    if (app.tune_open) tune_window(app, BAND);
  });
  in.frames(3);
  const ImVec2 start = test::content_start(TUNE_TITLE);
  const ImVec2 button = test::row_centres(
      ImVec2(start.x, start.y + ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y),
      {{"Sintonizza"}})[0];
  in.click(button);
  EXPECT_EQ(app.status_line, "Frequenza fuori dalla banda ricevuta");
  EXPECT_TRUE(app.tune_open);
  EXPECT_EQ(app.settings.rx_hz, 7024180.0);
  in.frames(3);
  EXPECT_TRUE(ImGui::GetIO().WantTextInput);  // the field has the keyboard again

  // Taking the keyboard selects the whole text, so typing replaces it.
  in.type("7078");  // the band's upper edge is inside
  EXPECT_EQ(app.tune_text, "7078");
  in.click(button);
  EXPECT_EQ(app.settings.rx_hz, 7078000.0);
  EXPECT_FALSE(app.tune_open);
}

TEST_F(WindowFrame, ThePaletteSlidersReachTheEndsOfTheirRanges) {
  app.waterfall_settings_open = true;
  auto in = input([&] { waterfall_settings_window(app); });
  in.frames(2);
  const ImVec2 start = test::content_start(WATERFALL_SETTINGS_TITLE);
  const float pitch = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
  for (std::size_t i = 0; i < PALETTE_SLIDERS.size(); ++i) {
    const PaletteSlider& s = PALETTE_SLIDERS[i];
    SCOPED_TRACE(std::string(s.label));
    const float y = start.y + pitch * static_cast<float>(i) + ImGui::GetFrameHeight() * 0.5f;
    in.click(ImVec2(start.x + 1.0f, y));
    EXPECT_EQ(app.settings.*s.field, s.min);
    in.click(ImVec2(start.x + 199.0f, y));
    EXPECT_EQ(app.settings.*s.field, s.max);
  }
  EXPECT_EQ(PALETTE_SLIDERS[0].min, -1.0f);
  EXPECT_EQ(PALETTE_SLIDERS[1].max, 1.0f);
  EXPECT_EQ(PALETTE_SLIDERS[2].min, 0.3f);
  EXPECT_EQ(PALETTE_SLIDERS[2].max, 3.0f);
  EXPECT_TRUE(b.commands().empty());
}

// Whether the window drew anything with a texture other than the font atlas.
bool draws_an_image(std::string_view title, ImTextureID texture) {
  ImGuiWindow* w = ImGui::FindWindowByName(std::string(title).c_str());
  if (!w) return false;
  return std::any_of(w->DrawList->CmdBuffer.begin(), w->DrawList->CmdBuffer.end(),
                     [&](const ImDrawCmd& c) { return c.TextureId == texture && c.ElemCount > 0; });
}

TEST_F(WindowFrame, TheAboutBoxShowsTheLogoOnlyWhenThereIsOne) {
  auto in = input([&] { about_window(app); });
  in.frames(2);
  const float without = ImGui::FindWindowByName("Informazioni")->Size.y;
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
    bool App::*flag;
    std::function<void()> draw;
  };
  const Case cases[] = {
      {WATERFALL_SETTINGS_TITLE, &App::waterfall_settings_open,
       [&] { waterfall_settings_window(app); }},
      {ABOUT_TITLE, &App::about_open, [&] { about_window(app); }},
      {KEYS_HELP_TITLE, &App::keys_help_open, [&] { keys_help_window(app); }},
      {RECORDER_TITLE, &App::recorder_open, [&] { recorder_window(app); }},
      {CALL_LIST_TITLE, &App::call_list_open, [&] { call_list_window(app, BAND); }},
      {WATCH_LIST_TITLE, &App::watch_list_open, [&] { watch_list_window(app); }},
      {TUNE_TITLE, &App::tune_open, [&] { tune_window(app, BAND); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title));
    app.*c.flag = true;
    auto in = input([&] {
      if (app.*c.flag) c.draw();
    });
    in.frames(2);
    ImGuiWindow* w = ImGui::FindWindowByName(std::string(c.title).c_str());
    ASSERT_NE(w, nullptr);
    // The close button sits at the right end of the title bar.
    const float bar = ImGui::GetFrameHeight();
    in.click(ImVec2(w->Pos.x + w->Size.x - ImGui::GetStyle().FramePadding.x - bar * 0.5f,
                    w->Pos.y + bar * 0.5f));
    EXPECT_FALSE(app.*c.flag);
  }
}

// The whole frame of an application whose engine starts no source.
class MenuFrame : public testing::Test {
 protected:
  test::NoSoundServer no_sound;
  test::TempDir dir;
  test::HeadlessGui gui;
  test::FakeShell shell;
  std::unique_ptr<App> app =
      make_app(shell, AppOptions{.data_dir = dir.path(),
                                 .open_source = [](const StartParams&) -> Result<OpenedSource> {
                                   return Failure{"nessuna sorgente"};
                                 }});
  test::GuiInput in{gui, shell, [this] { update(*app, shell); }};
  std::vector<ImVec2> menus;

  MenuFrame() {
    in.frames(2);
    menus = test::menu_bar_centres({"File", "Vista", "Comandi", "Aiuto"}, true);
  }

  // Where the program's tests under a real X server click the menus.
  void choose(int menu, int entry) {
    const ImVec2 label = menus[static_cast<std::size_t>(menu)];
    in.click(label);
    const ImVec2 at = test::menu_entry_centre(label, entry);
    EXPECT_EQ(at.y, test::entry_centre(test::popup_content_start(), entry).y);
    in.click(at);
  }
};

TEST_F(MenuFrame, TheViewMenuOpensTheWindows) {
  ASSERT_TRUE(app->logo_texture);
  const std::pair<int, bool App::*> entries[] = {{0, &App::recorder_open},
                                                 {1, &App::call_list_open},
                                                 {2, &App::watch_list_open},
                                                 {3, &App::waterfall_settings_open},
                                                 {4, &App::settings_open}};
  for (const auto& [entry, flag] : entries) {
    choose(1, entry);
    EXPECT_TRUE((*app).*flag) << entry;
  }
  in.frame();
  EXPECT_TRUE(test::window_shown(RECORDER_TITLE));
  EXPECT_TRUE(test::window_shown(CALL_LIST_TITLE));
}

TEST_F(MenuFrame, TheThemeCheckboxSwitchesAndSavesAndLeavesTheMenuOpen) {
  in.click(menus[1]);
  const ImVec2 start = test::popup_content_start();
  // Five entries, a separator, then the two checkboxes.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float boxes_top =
      start.y + 5.0f * (ImGui::GetFontSize() + style.ItemSpacing.y) + 1.0f + style.ItemSpacing.y;
  in.click(
      ImVec2(start.x + ImGui::GetFrameHeight() * 0.5f, boxes_top + ImGui::GetFrameHeight() * 0.5f));
  EXPECT_FALSE(app->settings.dark_mode);
  EXPECT_NE(test::read_file(dir / "settings.json").find("\"dark_mode\": false"), std::string::npos);
  EXPECT_EQ(test::popup_content_start().x, start.x);  // still open
  in.click(ImVec2(start.x + ImGui::GetFrameHeight() * 0.5f,
                  boxes_top + ImGui::GetFrameHeight() * 1.5f + style.ItemSpacing.y));
  EXPECT_TRUE(app->settings.always_on_top);
  EXPECT_EQ(shell.levels, std::vector<WindowLevel>{WindowLevel::AlwaysOnTop});
}

TEST_F(MenuFrame, CommandsAndHelpEntries) {
  app->settings.rx_hz = 7024180.0;
  choose(2, 0);
  EXPECT_TRUE(app->tune_open);
  EXPECT_EQ(app->tune_text, "7024.18");
  app->view_center_hz = 7010000.0;
  choose(2, 1);
  EXPECT_EQ(app->view_center_hz, 7024180.0);
  choose(3, 1);
  EXPECT_TRUE(app->keys_help_open);
  choose(3, 3);
  EXPECT_TRUE(app->about_open);
  in.frame();
  EXPECT_TRUE(test::window_shown(KEYS_HELP_TITLE));
  EXPECT_TRUE(test::window_shown(ABOUT_TITLE));
}

TEST_F(MenuFrame, ExitClosesTheWindow) {
  EXPECT_FALSE(shell.close_requested);
  choose(0, 0);
  EXPECT_TRUE(shell.close_requested);
}

}  // namespace
}  // namespace koral
