/*
 * Drives the menu entries through choose_menu_entry, looked up by menu and label text, and checks
 * what they leave behind. An effect may land in the App itself (window flags, view, status line),
 * in settings.json, in the engine parameters, or in the returned MenuEffects, which carries what
 * the caller has to do, such as closing the window or opening a path. The tables of EntryCase go
 * through run(), which builds a fresh BareApp per case, so no case sees the state of another. The
 * manual and the data folder have tests of their own because they depend on paths.
 */
#include "ui/menus.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "bare_app.hpp"
#include "support/gui/fake_shell.hpp"

namespace koral {
namespace {

constexpr double CENTRE = 7030000.0;
constexpr double SPAN = 96000.0;
constexpr float AXIS = 600.0f;
// The visible slice handed to the entries: 96000 Hz over an axis of 600 points, so the whole band
// fits at 160 Hz per point.
const FrameInputs FRAME = FrameInputs::of(SPAN, CENTRE, AXIS);

struct EntryCase {
  const char* name;
  const char* menu;
  const char* label;
  // May be null when the fresh app already suits the case; run() tests it before calling. check
  // has no such test and must be given.
  std::function<void(test::BareApp&)> setup;
  std::function<void(test::BareApp&, const MenuEffects&)> check;
};

void run(const EntryCase& c) {
  SCOPED_TRACE(c.name);
  test::HeadlessGui gui;  // the theme entry switches the toolkit's looks
  test::BareApp b;
  if (c.setup) c.setup(b);
  const std::optional<MenuEffects> effects = choose_menu_entry(b.app, c.menu, c.label, FRAME);
  // An empty optional means that the menu and label matched no entry, so a label changed in the
  // menu but not here stops at this line. The assertion leaves run() alone, and the caller's loop
  // goes on with the next case.
  ASSERT_TRUE(effects.has_value());
  c.check(b, *effects);
}

TEST(ViewMenu, OpensTheWindowsAndSwitchesTheLooks) {
  // Builds a check for one window flag. The member pointer is captured by value, since the
  // returned function is called long after this one has ended.
  const auto opens = [](bool WindowFlags::*flag) {
    return [flag](test::BareApp& b, const MenuEffects& e) {
      EXPECT_TRUE(b.app.windows.*flag);
      // Opening a window is complete once its flag is set: the caller is left with nothing to do.
      EXPECT_EQ(e, MenuEffects{});
    };
  };
  const EntryCase cases[] = {
      {"Registratore", "Vista", "Registratore", nullptr, opens(&WindowFlags::recorder_open)},
      {"Lista nominativi", "Vista", "Lista nominativi", nullptr,
       opens(&WindowFlags::call_list_open)},
      {"Lista di controllo", "Vista", "Lista di controllo", nullptr,
       opens(&WindowFlags::watch_list_open)},
      {"Impostazioni cascata…", "Vista", "Impostazioni cascata…", nullptr,
       opens(&WindowFlags::waterfall_settings_open)},
      {"Impostazioni…: a fresh copy and the devices listed once", "Vista", "Impostazioni…",
       [](test::BareApp& b) {
         // The two pitches differ on purpose: if the old edits were kept, the dialog would still
         // hold 800 instead of 650 and the comparison below would fail.
         b.app.settings.pitch = 650.0f;
         b.app.settings_dialog.settings_edit.pitch = 800.0f;  // edits left from a cancelled window
         // A list that is already there must survive the opening, which shows that the devices are
         // not looked up again.
         b.app.settings_dialog.device_lists = DeviceLists{.inputs = {"kept"}, .outputs = {}};
       },
       [](test::BareApp& b, const MenuEffects&) {
         EXPECT_TRUE(b.app.windows.settings_open);
         EXPECT_EQ(b.app.settings_dialog.settings_edit, b.app.settings);
         EXPECT_EQ(b.app.settings_dialog.device_lists->inputs, std::vector<std::string>{"kept"});
       }},
      {"Tema scuro: saved", "Vista", "Tema scuro",
       [](test::BareApp& b) { b.app.settings.dark_mode = false; },
       [](test::BareApp& b, const MenuEffects&) {
         // The setting was false before the choice and is false in the file: the entry does not
         // flip it, but saves and applies the value it finds. The tick must therefore have changed
         // the setting beforehand.
         EXPECT_NE(test::read_file(b.dir / "settings.json").find("\"dark_mode\": false"),
                   std::string::npos);
       }},
      {"Tema scuro in screenshot mode: not saved", "Vista", "Tema scuro",
       [](test::BareApp& b) {
         b.app.settings.dark_mode = false;
         b.app.screenshot = ScreenshotState{.path = b.dir / "shot.png"};
       },
       [](test::BareApp& b, const MenuEffects&) {
         EXPECT_FALSE(std::filesystem::exists(b.dir / "settings.json"));
       }},
      {"Sempre in primo piano ticked", "Vista", "Sempre in primo piano",
       [](test::BareApp& b) { b.app.settings.always_on_top = true; },
       [](test::BareApp& b, const MenuEffects& e) {
         // The level follows the value already in the settings, true giving AlwaysOnTop and false
         // Normal. It travels in the effects for the caller to apply.
         EXPECT_EQ(e.level, WindowLevel::AlwaysOnTop);
         EXPECT_FALSE(std::filesystem::exists(b.dir / "settings.json"));  // nothing saved now
       }},
      {"Sempre in primo piano unticked after a start on top", "Vista", "Sempre in primo piano",
       [](test::BareApp& b) { b.app.settings.always_on_top = false; },
       [](test::BareApp&, const MenuEffects& e) { EXPECT_EQ(e.level, WindowLevel::Normal); }},
  };
  for (const EntryCase& c : cases) run(c);
}

TEST(CommandsMenu, TuneBoxViewAndBlindMode) {
  const EntryCase cases[] = {
      {"Sintonizza a…", "Comandi", "Sintonizza a…", nullptr,
       [](test::BareApp& b, const MenuEffects&) {
         // The box is filled with the receive frequency in kHz: 7024180 Hz is written 7024.18.
         EXPECT_EQ(b.app.call_windows.tune_text, "7024.18");
         EXPECT_TRUE(b.app.windows.tune_open);
       }},
      {"Vai a RX", "Comandi", "Vai a RX", [](test::BareApp& b) { b.app.view.view_center_hz = 7e6; },
       [](test::BareApp& b, const MenuEffects&) {
         // The setup moved the view to 7 MHz, so this value can come only from the entry.
         EXPECT_EQ(b.app.view.view_center_hz, 7024180.0);
       }},
      {"Mostra tutta la banda: as the toolbar's, the whole slice at once", "Comandi",
       "Mostra tutta la banda", [](test::BareApp& b) { b.app.view.view_center_hz = 7e6; },
       [](test::BareApp& b, const MenuEffects&) {
         // 96000 / 600 = 160 Hz per point, reached in a single call with no frames in between.
         EXPECT_EQ(b.app.view.view_hz_per_px, SPAN / AXIS);
         EXPECT_EQ(b.app.view.view_center_hz, CENTRE);
       }},
      {"Modalità BLIND", "Comandi", "Modalità BLIND (niente decodifica)",
       [](test::BareApp& b) { b.app.settings.blind = true; },
       [](test::BareApp& b, const MenuEffects&) { EXPECT_TRUE(b.params().blind); }},
  };
  for (const EntryCase& c : cases) run(c);
}

TEST(FileAndHelpMenus, ExitTheWindowsAndTheHelpEntries) {
  const EntryCase cases[] = {
      {"Esci", "File", "Esci", nullptr,
       [](test::BareApp&, const MenuEffects& e) { EXPECT_TRUE(e.close_window); }},
      {"Comandi da tastiera e mouse", "Aiuto", "Comandi da tastiera e mouse", nullptr,
       [](test::BareApp& b, const MenuEffects&) { EXPECT_TRUE(b.app.windows.keys_help_open); }},
      {"Informazioni", "Aiuto", "Informazioni", nullptr,
       [](test::BareApp& b, const MenuEffects&) { EXPECT_TRUE(b.app.windows.about_open); }},
      {"Manuale d'uso without a manual", "Aiuto", "Manuale d'uso", nullptr,
       [](test::BareApp& b, const MenuEffects& e) {
         // With no manual there is no path to open, and the status line tells the user why.
         EXPECT_EQ(e.explore, std::nullopt);
         EXPECT_EQ(b.app.status_line, "Manuale non trovato accanto al programma");
       }},
  };
  for (const EntryCase& c : cases) run(c);
}

TEST(FileAndHelpMenus, TheManualFoundIsOpenedInTheExplorer) {
  test::BareApp b;
  const auto manual = b.dir / "Manuale-KORALDEMIN.html";
  // Nothing creates this file here: open_manual takes the path it is given as found and passes it
  // on.
  const MenuEffects e = open_manual(b.app, manual);
  EXPECT_EQ(e.explore, manual);
  EXPECT_EQ(b.app.status_line, "");
}

TEST(FileAndHelpMenus, TheDataFolderIsCreatedWithItsParentsAndOpened) {
  test::BareApp b;
  // Several levels are missing at once, so creating just the last folder would fail.
  b.app.data_dir = b.dir / "home" / ".config" / "KORALDEMIN";
  const MenuEffects e = choose_menu_entry(b.app, "Aiuto", "Cartella dati", FRAME).value();
  EXPECT_TRUE(std::filesystem::is_directory(b.app.data_dir));
  EXPECT_EQ(e.explore, b.app.data_dir);
  // A folder that cannot be made is still handed to the explorer, and nothing is said.
  b.dir.write("file", "");
  // "file" is a regular file, so no folder can be made beneath it.
  b.app.data_dir = b.dir / "file" / "KORALDEMIN";
  EXPECT_EQ(choose_menu_entry(b.app, "Aiuto", "Cartella dati", FRAME).value().explore,
            b.app.data_dir);
  EXPECT_EQ(b.app.status_line, "");
}

}  // namespace
}  // namespace koral
