#include "ui/manual.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.hpp"
#include "ui/call_windows.hpp"
#include "ui/info_windows.hpp"
#include "ui/menus.hpp"
#include "ui/recorder.hpp"
#include "ui/windows.hpp"

namespace koral {
namespace {

namespace fs = std::filesystem;

// A program file in bin/, with the manual's three places around it.
struct Install {
  test::TempDir dir;
  fs::path program = dir / "opt" / "koral" / "bin" / "koraldemin";
  fs::path beside = dir / "opt" / "koral" / "bin" / "Manuale-KORALDEMIN.html";
  fs::path in_docs = dir / "opt" / "koral" / "bin" / "docs" / "Manuale-KORALDEMIN.html";
  fs::path above = dir / "opt" / "koral" / "bin" / ".." / ".." / "docs" / "Manuale-KORALDEMIN.html";

  Install() {
    fs::create_directories(program.parent_path() / "docs");
    fs::create_directories(dir / "opt" / "docs");
  }
  static void put(const fs::path& p) { std::ofstream(p) << "<html></html>"; }
};

TEST(FindManual, TriesBesideTheProgramThenDocsThenDocsTwoLevelsUp) {
  Install i;
  EXPECT_EQ(find_manual_for(i.program), std::nullopt);
  Install::put(i.above);
  EXPECT_EQ(find_manual_for(i.program), i.above);  // joined as it is, not resolved
  Install::put(i.in_docs);
  EXPECT_EQ(find_manual_for(i.program), i.in_docs);
  Install::put(i.beside);
  EXPECT_EQ(find_manual_for(i.program), i.beside);
}

TEST(FindManual, AFolderOfTheManualsNameIsSkipped) {
  Install i;
  fs::create_directory(i.beside);
  fs::create_directory(i.in_docs);
  Install::put(i.above);
  EXPECT_EQ(find_manual_for(i.program), i.above);
}

TEST(FindManual, NothingWithoutAProgramPathOrItsFolder) {
  EXPECT_EQ(find_manual_for(std::nullopt), std::nullopt);
  EXPECT_EQ(find_manual_for(fs::path("koraldemin")), std::nullopt);
}

// The manual as the built program finds it.
std::string built_manual() {
  const std::optional<fs::path> manual = find_manual_for(fs::path(KORAL_PROGRAM));
  if (!manual) return {};
  return test::read_file(*manual);
}

TEST(Manual, TheBuiltProgramFindsItBesideItself) {
  const std::optional<fs::path> manual = find_manual_for(fs::path(KORAL_PROGRAM));
  ASSERT_TRUE(manual);
  EXPECT_EQ(*manual, fs::path(KORAL_PROGRAM).parent_path() / "Manuale-KORALDEMIN.html");
}

TEST(Manual, NamesEveryKeyAndMouseCommandEveryWindowAndEveryMenu) {
  const std::string manual = built_manual();
  ASSERT_FALSE(manual.empty());
  std::vector<std::string_view> texts;
  for (const KeyHelp& k : KEYS_HELP) {
    texts.push_back(k.command);
    texts.push_back(k.description);
  }
  for (std::string_view title :
       {RECORDER_TITLE, CALL_LIST_TITLE, WATCH_LIST_TITLE, TUNE_TITLE, WATERFALL_SETTINGS_TITLE,
        ABOUT_TITLE, KEYS_HELP_TITLE, std::string_view("Impostazioni")}) {
    texts.push_back(title);
  }
  for (std::string_view entry : {"File",
                                 "Esci",
                                 "Vista",
                                 "Registratore",
                                 "Lista nominativi",
                                 "Lista di controllo",
                                 "Impostazioni cascata…",
                                 "Impostazioni…",
                                 "Tema scuro",
                                 "Sempre in primo piano",
                                 "Comandi",
                                 "Sintonizza a…",
                                 "Ctrl+F",
                                 "Vai a RX",
                                 "Mostra tutta la banda",
                                 "Modalità BLIND (niente decodifica)",
                                 "Aiuto",
                                 "Manuale d'uso",
                                 "Comandi da tastiera e mouse",
                                 "Cartella dati",
                                 "Informazioni"}) {
    texts.push_back(entry);
  }
  // And whatever the tables hold, so that a window or an entry added there is not forgotten.
  for (const SecondaryWindow& w : secondary_windows()) {
    texts.push_back(w.title);
    if (!w.view_menu.empty()) texts.push_back(w.view_menu);
  }
  for (const std::string_view menu : MENUS) texts.push_back(menu);
  for (const MenuEntry& e : menu_entries()) {
    if (!e.label.empty()) texts.push_back(e.label);
    if (!e.shortcut.empty()) texts.push_back(e.shortcut);
  }
  for (std::string_view text : texts) {
    EXPECT_NE(manual.find(text), std::string::npos) << text;
  }
}

TEST(Manual, IsOneSelfContainedFile) {
  const std::string manual = built_manual();
  ASSERT_FALSE(manual.empty());
  EXPECT_EQ(manual.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(manual.find("<meta charset=\"utf-8\">"), std::string::npos);
  // Nothing is fetched from elsewhere: no scripts, pictures, style sheets or frames.
  for (std::string_view outside : {"src=", "<link", "@import", "url(", "<script", "<iframe"}) {
    EXPECT_EQ(manual.find(outside), std::string::npos) << outside;
  }
  // Links go only to places in the manual itself.
  for (std::size_t at = manual.find("href=\""); at != std::string::npos;
       at = manual.find("href=\"", at + 1)) {
    EXPECT_EQ(manual.compare(at + 6, 1, "#"), 0) << manual.substr(at, 40);
  }
}

}  // namespace
}  // namespace koral
