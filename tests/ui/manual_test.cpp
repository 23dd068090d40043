/*
 * Checks where the program looks for its manual and whether the manual it finds is complete and
 * self-contained. The search tests build a throwaway install tree and add copies of the manual to
 * it. The remaining tests work on the built program's own manual, reading the HTML as plain text
 * with simple string searches, and compare its pictures with those in the source folder. They
 * therefore need the program to be built and the manual and pictures copied beside it.
 */
#include "ui/manual.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/png.hpp"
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
  // Must stay the first member: the paths below are initialised from it in declaration order.
  test::TempDir dir;
  fs::path program = dir / "opt" / "koral" / "bin" / "koraldemin";
  fs::path beside = dir / "opt" / "koral" / "bin" / "Manuale-KORALDEMIN.html";
  fs::path in_docs = dir / "opt" / "koral" / "bin" / "docs" / "Manuale-KORALDEMIN.html";
  // Comes down to opt/docs, which the constructor creates. The ".." parts stay because paths
  // compare element by element, and the search is expected to return them untouched.
  fs::path above = dir / "opt" / "koral" / "bin" / ".." / ".." / "docs" / "Manuale-KORALDEMIN.html";

  Install() {
    // Also creates bin itself, since missing parents are made too. The program file is never
    // written; the search needs only its path.
    fs::create_directories(program.parent_path() / "docs");
    fs::create_directories(dir / "opt" / "docs");
  }
  // The folder must exist already, as a stream that fails to open reports nothing here.
  static void put(const fs::path& p) { std::ofstream(p) << "<html></html>"; }
};

TEST(FindManual, TriesBesideTheProgramThenDocsThenDocsTwoLevelsUp) {
  Install i;
  EXPECT_EQ(find_manual_for(i.program), std::nullopt);
  // Copies are added from the last place searched to the first, so each new one has to win over
  // those already there. The reverse order would prove nothing about precedence.
  Install::put(i.above);
  EXPECT_EQ(find_manual_for(i.program), i.above);  // joined as it is, not resolved
  Install::put(i.in_docs);
  EXPECT_EQ(find_manual_for(i.program), i.in_docs);
  Install::put(i.beside);
  EXPECT_EQ(find_manual_for(i.program), i.beside);
}

TEST(FindManual, AFolderOfTheManualsNameIsSkipped) {
  Install i;
  // Folders bearing the manual's name block the first two places, so a test for mere existence
  // would wrongly stop at one of them.
  fs::create_directory(i.beside);
  fs::create_directory(i.in_docs);
  Install::put(i.above);
  EXPECT_EQ(find_manual_for(i.program), i.above);
}

TEST(FindManual, NothingWithoutAProgramPathOrItsFolder) {
  EXPECT_EQ(find_manual_for(std::nullopt), std::nullopt);
  // A bare file name has an empty parent path, and the search gives up instead of falling back to
  // the current folder.
  EXPECT_EQ(find_manual_for(fs::path("koraldemin")), std::nullopt);
}

// The manual as the built program finds it.
std::string built_manual() {
  // KORAL_PROGRAM is the built program's path, supplied by the build. An empty result means no
  // manual was found, so callers must rule that out before searching the text.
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
  // Written out by hand, so a name stays required even if it drops out of the tables read further
  // down.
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
    // Empty texts are left out because find() reports an empty string at position 0 of any text,
    // which would check nothing.
    if (!w.view_menu.empty()) texts.push_back(w.view_menu);
  }
  for (const std::string_view menu : MENUS) texts.push_back(menu);
  for (const MenuEntry& e : menu_entries()) {
    if (!e.label.empty()) texts.push_back(e.label);
    if (!e.shortcut.empty()) texts.push_back(e.shortcut);
  }
  for (std::string_view text : texts) {
    // The match is byte for byte on the raw HTML, so a label written with character entities or
    // split by a tag counts as missing. EXPECT lets one run list all the missing texts.
    EXPECT_NE(manual.find(text), std::string::npos) << text;
  }
}

// The value of the attribute `name` in the tag that starts at `tag`; empty when it has none.
std::string attribute(const std::string& html, std::size_t tag, std::string_view name) {
  const std::size_t end = html.find('>', tag);
  // The leading space keeps "src" from matching the tail of a longer name such as data-src. In
  // <img src="a.png"> the key is found at 4, the value starts at 10 and runs to the quote at 15.
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = html.find(key, tag);
  // The search runs on past the tag, so a hit beyond its ">" belongs to a later tag and is treated
  // as absent.
  if (at == std::string::npos || at > end) return {};
  const std::size_t value = at + key.size();
  return html.substr(value, html.find('"', value) - value);
}

struct Picture {
  std::string file;
  std::string alt;
};

std::vector<Picture> pictures_of(const std::string& manual) {
  std::vector<Picture> pictures;
  for (std::size_t at = manual.find("<img "); at != std::string::npos;
       at = manual.find("<img ", at + 1)) {
    pictures.push_back({attribute(manual, at, "src"), attribute(manual, at, "alt")});
  }
  return pictures;
}

TEST(Manual, IsOneFileWithItsPicturesBesideIt) {
  const std::string manual = built_manual();
  ASSERT_FALSE(manual.empty());
  // Searching backwards from position 0 can match only at the very start, so nothing may precede
  // the doctype.
  EXPECT_EQ(manual.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(manual.find("<meta charset=\"utf-8\">"), std::string::npos);
  // Nothing is fetched from elsewhere: no scripts, style sheets, frames or embedded objects.
  for (std::string_view outside :
       {"<link", "@import", "url(", "<script", "<iframe", "<object", "<embed", "srcset="}) {
    EXPECT_EQ(manual.find(outside), std::string::npos) << outside;
  }
  // A source is only a picture's, and only a file of its own name beside the manual.
  for (std::size_t at = manual.find("src="); at != std::string::npos;
       at = manual.find("src=", at + 1)) {
    // The nearest "<" before the attribute opens its tag. The search also hits "src=" in running
    // text, which fails here unless that tag is an img.
    const std::size_t tag = manual.rfind('<', at);
    EXPECT_EQ(manual.compare(tag, 5, "<img "), 0) << manual.substr(tag, 40);
  }
  for (const Picture& p : pictures_of(manual)) {
    // Without separators, scheme, query, fragment or percent escapes, the source is a plain file
    // name, which the next test can append to a folder as it stands.
    EXPECT_EQ(p.file.find_first_of("/\\:?#%"), std::string::npos) << p.file;
    EXPECT_FALSE(p.alt.empty()) << p.file << " says nothing to a reader who cannot see it";
  }
  // Links go only to places in the manual itself, and each place is there.
  for (std::size_t at = manual.find("href=\""); at != std::string::npos;
       at = manual.find("href=\"", at + 1)) {
    // The six characters of href=" put the "#" at offset 6 and the name at 7: href="#rx" needs an
    // id="rx" somewhere. ASSERT stops here because the name would be cut wrongly for any other
    // link.
    ASSERT_EQ(manual.compare(at + 6, 1, "#"), 0) << manual.substr(at, 40);
    const std::size_t name = at + 7;
    const std::string place = manual.substr(name, manual.find('"', name) - name);
    EXPECT_NE(manual.find("id=\"" + place + "\""), std::string::npos) << place;
  }
}

TEST(Manual, EveryPictureItShowsIsAPngInTheSourcesAndTheSameBesideTheProgram) {
  const std::string manual = built_manual();
  const std::vector<Picture> pictures = pictures_of(manual);
  // The main window and the recorder, at least.
  ASSERT_GE(pictures.size(), 2u);
  const fs::path docs(KORAL_DOCS);
  const fs::path beside = fs::path(KORAL_PROGRAM).parent_path();
  // A set, so a picture shown twice is still counted once in the last check.
  std::set<std::string> shown;
  for (const Picture& p : pictures) {
    shown.insert(p.file);
    EXPECT_EQ(fs::path(p.file).extension(), ".png") << p.file;
    ASSERT_TRUE(fs::is_regular_file(docs / p.file)) << (docs / p.file);
    ASSERT_TRUE(fs::is_regular_file(beside / p.file)) << (beside / p.file);
    const std::string bytes = test::read_file(docs / p.file);
    // Equal bytes mean that decoding the source copy below vouches for the one beside the program
    // as well.
    EXPECT_EQ(test::read_file(beside / p.file), bytes) << p.file << " was not copied again";
    const Result<RgbaImage> image = decode_png(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(image.ok()) << p.file << ": " << image.error();
    EXPECT_GT(image.value().width, 0u);
    EXPECT_GT(image.value().height, 0u);
  }
  // A picture kept beside the manual is one that it shows.
  for (const fs::directory_entry& e : fs::directory_iterator(docs)) {
    // Other files in the folder, the manual included, are passed over, and subfolders are not
    // entered.
    if (e.path().extension() != ".png") continue;
    EXPECT_EQ(shown.count(e.path().filename().string()), 1u) << e.path();
  }
}

}  // namespace
}  // namespace koral
