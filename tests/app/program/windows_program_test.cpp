// The program's menus and its recorder as a user meets them: the real program with a fresh home
// folder on an X server of the test's own, clicked with xdotool where the toolkit lays out its
// menus and buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.hpp"
#include "engine/call_list.hpp"
#include "platform/utc.hpp"
#include "support/gui/fake_shell.hpp"
#include "support/gui/gui_input.hpp"
#include "support/program_run.hpp"
#include "support/pulse_server.hpp"
#include "support/recording_check.hpp"
#include "support/temp_dir.hpp"
#include "support/x11_tools.hpp"
#include "support/xvfb_server.hpp"
#include "ui/fonts.hpp"
#include "ui/recorder.hpp"
#include "ui/theme.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* PROGRAM = KORALDEMIN_PROGRAM;

// The points to click, laid out with the program's fonts and style in a toolkit of the test's
// own: the same sizes give the same layout.
struct Layout {
  std::vector<ImVec2> menus;                      // "File", "Vista", "Comandi", "Aiuto"
  std::vector<ImVec2> recorder;                   // the recorder's row of controls
  std::vector<ImVec2> recorder_recording;         // the same row while it records
  std::vector<ImVec2> play_entries;               // under "Riproduci"
  std::vector<ImVec2> record_entries;             // under "Registra" and "In registrazione"
  std::vector<std::vector<ImVec2>> menu_entries;  // per menu, its first entries

  Layout() {
    test::HeadlessGui gui;
    load_fonts();
    set_theme_visuals(true);
    gui.begin_frame(0.03f);
    menus = test::menu_bar_centres({"File", "Vista", "Comandi", "Aiuto"}, true);
    const ImVec2 start = test::content_start_of(ImVec2(RECORDER_LEFT, RECORDER_TOP));
    const auto row = test::row_boxes(
        start, {{"Cartella…"}, {"Riproduci"}, {"Pausa"}, {"Stop"}, {"Registra"}, {"Ciclo", true}});
    for (const test::Box& b : row) recorder.push_back(b.centre());
    recorder_recording = test::row_centres(
        start, {{"Cartella…"}, {"Riproduci"}, {"Pausa"}, {"Stop"}, {"In registrazione"}});
    for (int entry = 0; entry < 3; ++entry) {
      play_entries.push_back(test::drop_down_entry(row[1], entry));
    }
    // The two buttons begin at the same place, so their entries are the same.
    for (int entry = 0; entry < 2; ++entry) {
      record_entries.push_back(test::drop_down_entry(row[4], entry));
    }
    for (const ImVec2& menu : menus) {
      std::vector<ImVec2>& entries = menu_entries.emplace_back();
      for (int i = 0; i < 5; ++i) entries.push_back(test::menu_entry_centre(menu, i));
    }
    gui.end_frame();
  }
};

enum Menu { FILE_MENU, VIEW_MENU, COMMANDS_MENU, HELP_MENU };

class ProgramWindows : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb.ready()) << xvfb.log();
    ASSERT_TRUE(pulse.ready()) << pulse.log();
    // The system's explorer is a stand-in that writes down what it was asked to open.
    const fs::path fake = tools / "xdg-open";
    std::ofstream(fake) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" << explored.string() << "\"\n";
    fs::permissions(fake, fs::perms::owner_all);
  }

  void start() {
    test::ProgramSurroundings around;
    around.display = xvfb.display();
    around.pulse = &pulse;
    around.env_unset = {"APPDATA"};
    const char* path = std::getenv("PATH");
    around.env_set = {"PATH=" + tools.path().string() + ":" + (path ? path : "/usr/bin:/bin")};
    run = std::make_unique<test::ProgramRun>(PROGRAM, std::vector<std::string>{}, around);
    ASSERT_TRUE(run->started());
    const std::optional<test::XWindowId> found = test::find_window(xvfb.display(), "KORALDEMIN");
    ASSERT_TRUE(found.has_value()) << run->report();
    window = *found;
    std::this_thread::sleep_for(500ms);  // the first frames
  }

  fs::path data_folder() const { return run->home() / ".config" / "KORALDEMIN"; }

  void click(ImVec2 at) {
    ASSERT_TRUE(
        test::click(xvfb.display(), window, static_cast<int>(at.x), static_cast<int>(at.y)));
    std::this_thread::sleep_for(250ms);  // a few frames for the click to act
  }
  void choose(Menu menu, int entry) {
    click(layout.menus[menu]);
    click(layout.menu_entries[menu][static_cast<std::size_t>(entry)]);
  }

  // Pixels of the progress bar's colour inside the recorder window.
  int progress_pixels() {
    const std::optional<RgbaImage> image = test::grab_window(xvfb.display(), window);
    if (!image) return -1;
    int count = 0;
    for (std::uint32_t y = RECORDER_TOP; y < RECORDER_TOP + 300; ++y) {
      for (std::uint32_t x = RECORDER_LEFT; x < RECORDER_LEFT + RECORDER_WIDTH; ++x) {
        const auto p = test::pixel_at(*image, x, y);
        if (p[0] == 60 && p[1] == 120 && p[2] == 220) ++count;
      }
    }
    return count;
  }

  void exit_by_the_file_menu() {
    choose(FILE_MENU, 0);
    const test::ExitStatus status = run->wait(60s);
    EXPECT_TRUE(status.exited_with(0)) << status.describe() << run->report();
  }

  // Waits up to `limit` for the condition.
  static bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return done();
  }

  test::XvfbServer xvfb;
  test::PulseServer pulse{{test::NullSink{.name = "out", .description = "Uscita"}}};
  test::TempDir tools;
  fs::path explored = tools / "explored.txt";
  Layout layout;
  std::unique_ptr<test::ProgramRun> run;
  test::XWindowId window = 0;
};

TEST_F(ProgramWindows, RecordsTheBandPlaysItBackAndHearsItsStationsAgain) {
  start();
  const fs::path recordings = data_folder() / "Recordings";

  choose(VIEW_MENU, 0);             // "Registratore"
  click(layout.recorder[4]);        // "Registra"
  click(layout.record_entries[0]);  // "Avvia registrazione"
  ASSERT_TRUE(eventually([&] { return fs::is_directory(recordings) && !fs::is_empty(recordings); }))
      << run->report();
  // Long enough for a few stations to send their calls twice.
  std::this_thread::sleep_for(14s);
  click(layout.recorder_recording[4]);  // "In registrazione"
  click(layout.record_entries[0]);      // "Ferma registrazione"

  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(recordings)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const fs::path file = files[0];
  const std::string name = file.filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{8}_\d{6}Z_7030kHz\.wav)"))) << name;
  std::optional<test::RecordingCheck> wav;
  ASSERT_TRUE(eventually([&] {
    wav = test::check_recording(file);
    return wav && wav->riff_size == wav->file_size - 8;  // finished: the sizes are final
  })) << run->report();
  EXPECT_EQ(wav->data_size, wav->file_size - wav->data_offset);
  EXPECT_GE(wav->data_size, 96000u * 6u * 12u);
  EXPECT_EQ(wav->data_size % 6, 0u);
  EXPECT_EQ(wav->bits, 24);
  EXPECT_EQ(wav->channels, 2);
  EXPECT_EQ(wav->sample_rate, 96000u);
  EXPECT_EQ(wav->info, test::demo_band_info(name, ""));

  EXPECT_EQ(progress_pixels(), 0);  // "Nessun file in riproduzione"
  click(layout.recorder[1]);        // "Riproduci"
  click(layout.play_entries[2]);    // "Ultimo registrato"
  click(layout.recorder[5]);        // "Ciclo": no station is missed at the file's end
  // The live band stopped at the file's start: what is heard from now on is the recording.
  std::this_thread::sleep_for(1s);
  const std::int64_t playing_since = static_cast<std::int64_t>(unix_now());
  // The player shows the file, its progress bar filling.
  int first = 0;
  ASSERT_TRUE(eventually([&] { return (first = progress_pixels()) > 0; })) << run->report();
  EXPECT_TRUE(eventually([&] { return progress_pixels() > first; }));

  std::this_thread::sleep_for(14s);
  exit_by_the_file_menu();

  const CallMap calls = load_calls(data_folder() / "callsigns.json", playing_since);
  int heard_again = 0;
  for (const auto& [call, entry] : calls) heard_again += entry.last_seen > playing_since ? 1 : 0;
  EXPECT_GT(heard_again, 0) << test::read_file(data_folder() / "callsigns.json");
  const Settings saved = load_settings(data_folder());
  EXPECT_EQ(saved.last_recorded, file.string());
  EXPECT_EQ(saved.last_played, file.string());
}

TEST_F(ProgramWindows, TheHelpMenuOpensTheManualAndTheDataFolderInTheExplorer) {
  start();
  choose(HELP_MENU, 0);  // "Manuale d'uso"
  const fs::path manual = fs::path(PROGRAM).parent_path() / "Manuale-KORALDEMIN.html";
  ASSERT_TRUE(eventually([&] { return !test::read_file(explored).empty(); })) << run->report();
  choose(HELP_MENU, 2);  // "Cartella dati"
  const std::string expected = manual.string() + "\n" + data_folder().string() + "\n";
  EXPECT_TRUE(eventually([&] { return test::read_file(explored) == expected; }))
      << test::read_file(explored);
  EXPECT_TRUE(fs::is_directory(data_folder()));
  exit_by_the_file_menu();
}

}  // namespace
}  // namespace koral
