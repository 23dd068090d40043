// The program's menus and its recorder as a user meets them: the real program with a fresh home
// folder on an X server of the test's own, clicked with xdotool on the texts that the same
// frames, run without a window, drew.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "engine/call_list.hpp"
#include "platform/utc.hpp"
#include "support/eventually.hpp"
#include "support/gui/screen.hpp"
#include "support/gui/twin.hpp"
#include "support/program_run.hpp"
#include "support/program_window.hpp"
#include "support/pulse_server.hpp"
#include "support/recording_check.hpp"
#include "support/temp_dir.hpp"
#include "support/x11_tools.hpp"
#include "support/xvfb_server.hpp"
#include "ui/recorder.hpp"

namespace koral {
namespace {

namespace fs = std::filesystem;

constexpr const char* PROGRAM = KORALDEMIN_PROGRAM;

constexpr std::string_view MENU_BAR = "##MainMenuBar";
constexpr std::string_view MENU = "##Menu_00";  // the open menu's window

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
    window = test::ProgramWindow::find(*run, xvfb.display(), "KORALDEMIN");
    ASSERT_TRUE(window.has_value()) << run->report();
    ASSERT_TRUE(run->settle());  // the first frames, as the twin has had them
  }

  fs::path data_folder() const { return run->home() / ".config" / "KORALDEMIN"; }

  // The same click in the twin and on the program's window.
  void click(std::string_view text, std::string_view in) {
    ASSERT_TRUE(twin.click_in_both(*window, text, in)) << run->report();
  }
  // An entry of a menu; those that reach outside the program are clicked in the program only.
  void choose(std::string_view menu, std::string_view entry, bool outside = false) {
    click(menu, MENU_BAR);
    if (outside) {
      const test::TextOnScreen at = twin.find(entry, MENU);
      ASSERT_TRUE(window->click(static_cast<int>(at.cx()), static_cast<int>(at.cy())));
      twin.click_beside();
    } else {
      click(entry, MENU);
    }
  }
  // The twin's engine runs no source: what the program's engine shows, it is told.
  void twin_recording(bool running) {
    twin.app().engine.engine_state.with([&](EngineState& s) {
      s.recording = running ? std::optional(RecordingInfo{"x.wav", 1.0}) : std::nullopt;
    });
    twin.frames(2);
  }

  // Pixels of the progress bar's colour inside the recorder window.
  int progress_pixels() {
    const std::optional<RgbaImage> image = window->grab();
    if (!image) return -1;
    const std::array<std::uint8_t, 4> fill{PROGRESS_FILL & 0xFF, (PROGRESS_FILL >> 8) & 0xFF,
                                           (PROGRESS_FILL >> 16) & 0xFF, 255};
    int count = 0;
    for (std::uint32_t y = RECORDER_TOP; y < RECORDER_TOP + 300; ++y) {
      for (std::uint32_t x = RECORDER_LEFT; x < RECORDER_LEFT + RECORDER_WIDTH; ++x) {
        if (test::pixel_at(*image, x, y) == fill) ++count;
      }
    }
    return count;
  }

  void exit_by_the_file_menu() {
    click("File", MENU_BAR);
    // The program ends at this click: no frames of it to wait for.
    const test::TextOnScreen at = twin.find("Esci", MENU);
    ASSERT_TRUE(test::click(xvfb.display(), window->id(), static_cast<int>(at.cx()),
                            static_cast<int>(at.cy())));
    const test::ExitStatus status = run->wait();
    EXPECT_TRUE(status.exited_with(0)) << status.describe() << run->report();
  }

  test::XvfbServer xvfb;
  test::PulseServer pulse{{test::NullSink{.name = "out", .description = "Uscita"}}};
  test::TempDir tools;
  fs::path explored = tools / "explored.txt";
  test::Twin twin;
  std::unique_ptr<test::ProgramRun> run;
  std::optional<test::ProgramWindow> window;
};

// I/Q bytes of a recording of `seconds` at 96 kHz (three bytes each of I and Q).
constexpr std::uintmax_t recorded_bytes(std::uintmax_t seconds) { return 96000u * 6u * seconds; }

TEST_F(ProgramWindows, RecordsTheBandPlaysItBackAndHearsItsStationsAgain) {
  start();
  const fs::path recordings = data_folder() / "Recordings";

  choose("Vista", "Registratore");
  click("Registra", RECORDER_TITLE);
  click("Avvia registrazione", "");
  ASSERT_TRUE(test::eventually(
      [&] { return fs::is_directory(recordings) && !fs::is_empty(recordings); }))
      << run->report();
  // Long enough for a few stations to send their calls twice: 14 s of signal in the file.
  ASSERT_TRUE(test::eventually([&] {
    std::uintmax_t bytes = 0;
    for (const auto& e : fs::directory_iterator(recordings)) bytes += fs::file_size(e.path());
    return bytes >= recorded_bytes(14);
  })) << run->report();
  twin_recording(true);
  click("In registrazione", RECORDER_TITLE);
  click("Ferma registrazione", "");
  twin_recording(false);

  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(recordings)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const fs::path file = files[0];
  const std::string name = file.filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{8}_\d{6}Z_7030kHz\.wav)"))) << name;
  std::optional<test::RecordingCheck> wav;
  ASSERT_TRUE(test::eventually([&] {
    wav = test::check_recording(file);
    return wav && wav->riff_size == wav->file_size - 8;  // finished: the sizes are final
  })) << run->report();
  EXPECT_EQ(wav->data_size, wav->file_size - wav->data_offset);
  EXPECT_GE(wav->data_size, recorded_bytes(12));
  EXPECT_EQ(wav->data_size % 6, 0u);
  EXPECT_EQ(wav->bits, 24);
  EXPECT_EQ(wav->channels, 2);
  EXPECT_EQ(wav->sample_rate, 96000u);
  EXPECT_EQ(wav->info, test::demo_band_info(name, ""));

  EXPECT_EQ(progress_pixels(), 0);  // "Nessun file in riproduzione"
  click("Riproduci", RECORDER_TITLE);
  click("Ultimo registrato", "");
  click("Ciclo", RECORDER_TITLE);  // no station is missed at the file's end
  // The player shows the file, its progress bar filling: the engine plays it, and the live band
  // has stopped, so what is heard from now on is the recording.
  int first = 0;
  ASSERT_TRUE(test::eventually([&] { return (first = progress_pixels()) > 0; })) << run->report();
  const std::int64_t playing_since = static_cast<std::int64_t>(unix_now());
  EXPECT_TRUE(test::eventually([&] { return progress_pixels() > first; }));

  // The stations of the recording heard again, in the call list saved every 20 s.
  const fs::path calls_file = data_folder() / "callsigns.json";
  const auto heard_again = [&] {
    int heard = 0;
    for (const auto& [call, entry] : load_calls(calls_file, playing_since)) {
      heard += entry.last_seen > playing_since ? 1 : 0;
    }
    return heard;
  };
  EXPECT_TRUE(test::eventually([&] { return heard_again() > 0; }, test::RUN_LIMIT))
      << test::read_file(calls_file);
  exit_by_the_file_menu();
  // And in the list saved at the exit.
  EXPECT_GT(heard_again(), 0) << test::read_file(calls_file);
  const Settings saved = load_settings(data_folder());
  EXPECT_EQ(saved.last_recorded, file.string());
  EXPECT_EQ(saved.last_played, file.string());
}

TEST_F(ProgramWindows, TheHelpMenuOpensTheManualAndTheDataFolderInTheExplorer) {
  start();
  choose("Aiuto", "Manuale d'uso", true);
  const fs::path manual = fs::path(PROGRAM).parent_path() / "Manuale-KORALDEMIN.html";
  ASSERT_TRUE(test::eventually([&] { return !test::read_file(explored).empty(); }))
      << run->report();
  choose("Aiuto", "Cartella dati", true);
  const std::string expected = manual.string() + "\n" + data_folder().string() + "\n";
  EXPECT_TRUE(test::eventually([&] { return test::read_file(explored) == expected; }))
      << test::read_file(explored);
  EXPECT_TRUE(fs::is_directory(data_folder()));
  exit_by_the_file_menu();
}

}  // namespace
}  // namespace koral
