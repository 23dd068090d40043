// The recorder against the real engine thread on the demonstration band: a recording made, its
// file read back, then played, and a file that cannot be played.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include "asking_dialogs.hpp"
#include "engine/engine_harness.hpp"
#include "platform/path_text.hpp"
#include "platform/utc.hpp"
#include "support/gui/fake_shell.hpp"
#include "support/no_sound_server.hpp"
#include "support/recording_check.hpp"
#include "support/temp_dir.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"
#include "ui/recorder.hpp"
#include "ui/source_start.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;

// The order of the members matters, as they are built from top to bottom and destroyed in reverse.
// The sound server is out of reach and the folder exists before make_app runs in the last
// initialiser, and the app is gone before the shell and the folder it was given.
class RecorderEngine : public testing::Test {
 protected:
  test::NoSoundServer no_sound;
  test::TempDir dir;
  test::HeadlessGui gui;
  test::FakeShell shell;
  std::unique_ptr<App> app = make_app(shell, AppOptions{.data_dir = dir.path()});

  void frame() {
    gui.frame(shell, [&] { update(*app, shell); });
  }

  // Frames every 30 ms until the condition on the engine's state holds, for at most `limit`.
  bool frames_until(const std::function<bool(const EngineState&)>& done,
                    std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tried after a frame, never before the first, so a true result means that
    // the App has been updated at least once since the call.
    while (std::chrono::steady_clock::now() < end) {
      frame();
      if (app->engine.engine_state.with([&](const EngineState& s) { return done(s); })) return true;
      std::this_thread::sleep_for(30ms);
    }
    return false;
  }
  // For showing that something does not happen: there is no condition to wait for, so frames
  // simply go on for the given time.
  void frames_for(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      frame();
      std::this_thread::sleep_for(30ms);
    }
  }
  void act(RecorderAction action) {
    // The view is built afresh at each call, so the action is carried out against the App as it is
    // now and not as it was in an earlier frame.
    carry_out_recorder(*app, recorder_view(*app), RecorderOutcome{.action = action}, utc_now());
  }
};

TEST_F(RecorderEngine, RecordsTheBandAndPlaysTheRecordingBack) {
  ASSERT_TRUE(frames_until([&](const EngineState& s) {
    // Comparing the two counts makes sure that the engine has taken the latest Start;
    // source_started alone could still speak of an earlier one. A call must be listed too, since
    // the end of the test looks for stations heard again.
    return s.starts_taken >= app->engine.starts_sent && s.source_started && !s.calls.empty();
  })) << "the demonstration band did not start";
  // Set before recording starts, because the call is expected in the file's information below.
  app->settings.call = "I1ABC";
  act(RecorderAction::Rec);
  ASSERT_TRUE(frames_until(
      [](const EngineState& s) { return s.recording && s.recording->seconds > 12.0; }));
  act(RecorderAction::StopRec);
  // The file is read only after the engine reports the recording gone, when its sizes can be
  // expected to be final.
  ASSERT_TRUE(frames_until([](const EngineState& s) { return !s.recording; }));

  // The settings keep the path as UTF-8 text, which has to be turned back into a path of the
  // platform.
  const std::filesystem::path path = *utf8_to_path(app->settings.last_recorded);
  EXPECT_EQ(path.parent_path(), dir / "Recordings");
  EXPECT_TRUE(
      std::regex_match(path.filename().string(), std::regex(R"(\d{8}_\d{6}Z_7030kHz\.wav)")))
      << path;
  const std::optional<test::RecordingCheck> wav = test::check_recording(path);
  ASSERT_TRUE(wav);
  // A RIFF size leaves out the eight bytes of the identifier and of the size itself.
  EXPECT_EQ(wav->riff_size, wav->file_size - 8);
  // The samples run to the end of the file, so nothing may be written after them.
  EXPECT_EQ(wav->data_size, wav->file_size - wav->data_offset);
  // Two channels of 24 bits take 6 bytes per frame, so this asks for more than 4 s at 96 kHz,
  // 2304000 bytes, well under the 12 s waited for.
  EXPECT_GT(wav->data_size, 96000u * 6u * 4u);
  EXPECT_EQ(wav->bits, 24);
  EXPECT_EQ(wav->channels, 2);
  EXPECT_EQ(wav->sample_rate, 96000u);
  ASSERT_EQ(wav->info.size(), 7u);
  const std::string name = path.filename().string();
  EXPECT_EQ(wav->info, test::demo_band_info(name, "I1ABC"));

  act(RecorderAction::LastRec);
  ASSERT_TRUE(frames_until([&](const EngineState& s) { return s.file_info.has_value(); }));
  // The live band stopped before the file started: what is heard from now on is the file,
  // played in a loop so that no station is missed at its end.
  const std::int64_t before = static_cast<std::int64_t>(unix_now());
  act(RecorderAction::LoopOn);
  // The name is compared as well as the progress, so that the wait ends on this recording and no
  // other file.
  ASSERT_TRUE(frames_until([&](const EngineState& s) {
    return s.file_info && s.file_info->name == name && s.file_info->progress > 0.2;
  }));
  // The call list survives the Start: stations heard again in the recording move on.
  const bool heard_again = frames_until([&](const EngineState& s) {
    for (const CallEntry& e : s.calls) {
      if (e.last_seen > before) return true;
    }
    return false;
  });
  EXPECT_TRUE(heard_again);
  EXPECT_TRUE(
      app->engine.engine_state.with([](const EngineState& s) { return s.file_info->looping; }));
  const std::string label =
      app->engine.engine_state.with([](const EngineState& s) { return s.source_label; });
  EXPECT_EQ(label, "File " + name);
  // The App keeps the full path, while the engine's label shows the bare file name.
  EXPECT_EQ(app->playing_file, app->settings.last_recorded);
}

TEST_F(RecorderEngine, TheLastRecordedFileIsTheOneBeingWrittenAndTheOneRenamed) {
  // Shared with the App, so that the test can queue answers and afterwards read what was asked.
  const auto dialogs = std::make_shared<test::AskingDialogs>();
  app->dialogs = dialogs;
  // Played while recording, a file of another rate takes the recording on into a file of its own.
  const std::filesystem::path slow = dir / "slow.wav";
  // The demonstration band is recorded at 96000 Hz; the change to 48000 cannot go on in the same
  // file.
  test::write_numbered_wav(slow, 48000, 144000, {{"QRG", "14060000"}});
  ASSERT_TRUE(frames_until([&](const EngineState& s) {
    return s.starts_taken >= app->engine.starts_sent && s.source_started;
  }));
  act(RecorderAction::Rec);
  ASSERT_TRUE(frames_until([](const EngineState& s) { return s.recording.has_value(); }));
  // Kept now, because the setting is overwritten once the second file begins.
  const std::filesystem::path first = *utf8_to_path(app->settings.last_recorded);
  play_file(*app, path_to_utf8(slow));
  ASSERT_TRUE(frames_until([&](const EngineState& s) {
    return s.recording && s.recording->file_name != first.filename().string();
  }));
  // The engine may have changed the name after the last update had run. One more frame lets the
  // App copy it into the settings before they are compared.
  frame();
  const std::string written =
      app->engine.engine_state.with([](const EngineState& s) { return s.recording->file_name; });
  const std::filesystem::path now = first.parent_path() / written;
  EXPECT_EQ(app->settings.last_recorded, path_to_utf8(now));

  act(RecorderAction::StopRec);
  ASSERT_TRUE(frames_until([](const EngineState& s) { return !s.recording; }));
  // The answer must be waiting before the action, which asks for the new name at once.
  dialogs->answers.push_back(test::AskingDialogs::chosen(dir / "contest.wav"));
  act(RecorderAction::Rename);
  ASSERT_EQ(dialogs->asked.size(), 1u);
  // The dialog proposes the name of the second file, the one written last.
  EXPECT_EQ(dialogs->asked[0].proposed_name, written);
  EXPECT_TRUE(std::filesystem::exists(dir / "contest.wav"));
  EXPECT_FALSE(std::filesystem::exists(now));
  // Renaming touches the last file alone; the first part of the recording keeps its name.
  EXPECT_TRUE(std::filesystem::exists(first));
  // The name the engine wrote last does not come back over the new one.
  frames_for(200ms);
  EXPECT_EQ(app->settings.last_recorded, path_to_utf8(dir / "contest.wav"));
}

TEST_F(RecorderEngine, AFileThatCannotBePlayedGivesItsErrorAndTheLiveBandReturns) {
  ASSERT_TRUE(frames_until([&](const EngineState& s) {
    return s.starts_taken >= app->engine.starts_sent && s.source_started;
  }));
  app->windows.recorder_open = true;
  play_file(*app, path_to_utf8(dir / "missing.wav"));
  ASSERT_TRUE(frames_until([&](const EngineState& s) {
    // The band was already running before play_file, so source_started by itself would prove
    // nothing. The file must have been given up and the latest Start taken.
    return !app->playing_file && s.starts_taken >= app->engine.starts_sent && s.source_started;
  })) << "the live source did not come back";
  // rfind at position 0 tests the beginning only; the rest of the message is left open.
  EXPECT_EQ(app->status_line.text().rfind("Errore: Impossibile aprire il file: ", 0), 0u)
      << app->status_line;
  const std::string label =
      app->engine.engine_state.with([](const EngineState& s) { return s.source_label; });
  EXPECT_EQ(label, "Banda dimostrativa 40 m");
  // The path is remembered even though the file could not be opened.
  EXPECT_EQ(app->settings.last_played, path_to_utf8(dir / "missing.wav"));
}

TEST_F(RecorderEngine, ARecordingFolderThatCannotBeExaminedEndsInTheEnginesMessage) {
  ASSERT_TRUE(frames_until([&](const EngineState& s) {
    return s.starts_taken >= app->engine.starts_sent && s.source_started;
  }));
  std::error_code linked;
  // A link that points to itself: following it never ends, so the system reports an error even
  // when asked whether the folder exists. That is a different case from a folder that is merely
  // missing.
  std::filesystem::create_directory_symlink("loop", dir / "loop", linked);
  if (linked) GTEST_SKIP() << "this system makes no symbolic links for this user";
  app->settings.rec_folder = path_to_utf8(dir / "loop" / "Recordings");
  act(RecorderAction::Rec);
  ASSERT_TRUE(frames_until([](const EngineState& s) { return s.error.has_value(); }));
  // One copy, so that the checks below speak of the same moment while the engine runs on.
  const EngineState state = app->engine.engine_state.copy();
  // The failure is reported through the engine's error field, and no recording may be left open
  // beside it.
  EXPECT_EQ(state.error->rfind("Impossibile creare il file: ", 0), 0u) << *state.error;
  EXPECT_FALSE(state.recording);
  EXPECT_TRUE(state.source_started);  // the band goes on
}

}  // namespace
}  // namespace koral
