/*
 * Exercises the logic behind the recorder window, with the tests playing the parts of user,
 * dialogs and engine. Naming, control states and the seek position are checked by passing plain
 * values to free functions. The tests on the Recorder fixture write the engine's state, script the
 * dialogs' answers, hand an action to carry_out_recorder and then read settings, files and the
 * commands sent. Playback results take another path: follow() copies the engine's state into a
 * frame for follow_played_file, so a test sets the state first, and starts_taken must have caught
 * up with starts_sent before that state counts.
 */
#include "ui/recorder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "asking_dialogs.hpp"
#include "bare_app.hpp"
#include "platform/path_text.hpp"
#include "support/plain_user.hpp"
#include "support/unicode_paths.hpp"
#include "ui/source_start.hpp"

namespace koral {
namespace {

// Month, day, hour, minute and second have one digit each, so a missing leading zero would show in
// the texts: 3 and 5 have to become 0305, and 7:08:09 has to become 070809.
const UtcDateTime MARCH_5{.year = 2024, .month = 3, .day = 5, .hour = 7, .minute = 8, .second = 9};

// Settings and commands hold paths as UTF-8 text, so expected paths go through the same conversion
// before they are compared.
std::string text_of(const std::filesystem::path& p) { return path_to_utf8(p); }

TEST(RecordingName, TheStartTimeAndTheCentreInWholeKilohertz) {
  // The centre is rounded to the nearest kilohertz, not cut off: 7030400 Hz is 7030.4 and gives
  // 7030, while 14060600 Hz is 14060.6 and gives 14061.
  EXPECT_EQ(recording_file_name(MARCH_5, 7030000.0), "20240305_070809Z_7030kHz.wav");
  EXPECT_EQ(recording_file_name(MARCH_5, 7030400.0), "20240305_070809Z_7030kHz.wav");
  EXPECT_EQ(recording_file_name(MARCH_5, 14060600.0), "20240305_070809Z_14061kHz.wav");
  // The year is padded to four digits, 999 to 0999, and the time fields left out are zero, which
  // gives 000000Z.
  EXPECT_EQ(recording_file_name({.year = 999, .month = 12, .day = 31}, 96000.0),
            "09991231_000000Z_96kHz.wav");
  EXPECT_EQ(qtr_text(MARCH_5), "2024-03-05 07:08:09");
}

TEST(RecordingInfo, SixEntriesInOrderWithTheOperatorsData) {
  Settings s = default_settings();
  s.name = "Mario";
  s.call = "I1ABC";
  s.qth = "Torino";
  // Comparing whole vectors fixes the order and the number of the entries as well as their texts,
  // so an added or moved entry fails here.
  EXPECT_EQ(recording_info(s, MARCH_5), (std::vector<InfoEntry>{{"IART", "Mario"},
                                                                {"CALL", "I1ABC"},
                                                                {"QTH", "Torino"},
                                                                {"QTR", "2024-03-05 07:08:09"},
                                                                {"CHAN", "I/Q"},
                                                                {"ISFT", "KORALDEMIN"}}));
  // Fresh settings leave the operator's entries empty, not out.
  EXPECT_EQ(recording_info(default_settings(), MARCH_5)[0], (InfoEntry{"IART", ""}));
}

TEST(FreeRecordingPath, ANameInUseGetsTheNextFreeNumberBeforeTheExtension) {
  test::TempDir dir;
  const std::string name = "20240305_070809Z_7030kHz.wav";
  EXPECT_EQ(free_recording_path(dir.path(), name, {}), dir / name);
  dir.write(name, "first");
  // Numbering begins at 2, because the file without a number counts as the first, and the number
  // goes before ".wav" so that the extension stays last.
  EXPECT_EQ(free_recording_path(dir.path(), name, {}), dir / "20240305_070809Z_7030kHz_2.wav");
  // A folder of that name blocks it as much as a file would: the check asks whether the name
  // exists, not what kind of entry it is.
  std::filesystem::create_directory(dir / "20240305_070809Z_7030kHz_2.wav");
  EXPECT_EQ(free_recording_path(dir.path(), name, {}), dir / "20240305_070809Z_7030kHz_3.wav");
  // The recording just asked for counts before the engine has created its file.
  EXPECT_EQ(free_recording_path(dir.path(), name, dir / "20240305_070809Z_7030kHz_3.wav"),
            dir / "20240305_070809Z_7030kHz_4.wav");
}

// Folders whose entries cannot be examined: a link that leads to itself, a folder the user may
// not search, a name too long for the system. No name's status can be read there.
TEST(FreeRecordingPath, ANameWhoseStatusCannotBeReadIsLeftToTheEngine) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test at once, so on Windows the code below is compiled but not
  // run.
  GTEST_SKIP() << "its folders that cannot be examined are a loop of symbolic links and a folder "
                  "without permission bits, which Windows does not make for this user";
#endif
  test::TempDir dir;
  const std::string name = "20240305_070809Z_7030kHz.wav";
  // The link's target is relative and names the link itself, so looking up anything below it ends
  // in an error instead of "not found".
  std::filesystem::create_directory_symlink("loop", dir / "loop");
  const std::filesystem::path locked = dir / "locked";
  std::filesystem::create_directory(locked);
  // Without search permission on a folder the system refuses to tell whether an entry in it
  // exists.
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  // The third folder is never created: its name of 300 characters is over the 255 that common file
  // systems allow, so the lookup itself fails.
  const std::filesystem::path folders[] = {dir / "loop", locked, dir / std::string(300, 'n')};
  // Root may search a folder whatever its permission bits say, so the locked folder makes its
  // point only when the calls run as a plain user.
  EXPECT_TRUE(test::as_plain_user([&] {
    for (const auto& folder : folders) {
      SCOPED_TRACE(text_of(folder));
      // An unreadable status must count as free. Taken as "in use", it would hold for _2, _3 and
      // each later number too, and the search would find no end.
      EXPECT_EQ(free_recording_path(folder, name, {}), folder / name);
      // The recording just asked for still counts as taken.
      EXPECT_EQ(free_recording_path(folder, name, folder / name),
                folder / "20240305_070809Z_7030kHz_2.wav");
    }
  }));
  // Gives the owner access back, since a recursive delete of the temporary tree could not open
  // this folder without it.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// The states of the window and what it offers in each.
struct ControlsCase {
  const char* name;
  // A case names just the fields it is about; the others keep the defaults of RecorderView, which
  // stand for a window with nothing running.
  RecorderView view;
  RecorderControls expected;
};

// Builds the engine's information of a two-channel file, the kind that gets a swap control. The
// mono case takes this result and lowers channels to 1.
FileInfo stereo(bool paused, bool looping, bool swapped) {
  FileInfo f;
  f.name = "a.wav";
  f.channels = 2;
  f.paused = paused;
  f.looping = looping;
  f.iq_swap = swapped;
  return f;
}

TEST(RecorderControls, EnabledAndDisabledInEachState) {
  // Fields not named here keep the defaults of RecorderControls, and the loop at the end compares
  // them too, so those defaults are part of the expectation. The other states are copies of this
  // one or of playing_swapped with their differences set.
  const RecorderControls idle{.pause_label = "Pausa",
                              .seek_enabled = true,
                              .record_menu_label = "Registra",
                              .record_entry_label = "Avvia registrazione"};
  RecorderControls recording = idle;
  recording.stop_enabled = true;
  recording.record_menu_label = "In registrazione";
  recording.record_entry_label = "Ferma registrazione";
  recording.record_action = RecorderAction::StopRec;
  recording.last_rec_enabled = true;  // but no renaming while it runs
  RecorderControls history = idle;
  // Each replay entry depends on its own remembered file. Renaming needs a last recording and no
  // recording in progress, which is what separates this state from the one above.
  history.last_played_enabled = history.last_rec_enabled = history.rename_enabled = true;
  // The pause label names what a click will do: a paused file shows "Riprendi" and resumes. The
  // swap text names the present order instead, so a swapped file shows "Q/I" while its action is
  // Unswap.
  RecorderControls playing_swapped{.pause_label = "Riprendi",
                                   .pause_action = RecorderAction::Resume,
                                   .pause_enabled = true,
                                   .stop_enabled = true,
                                   .seek_enabled = true,
                                   .record_menu_label = "Registra",
                                   .record_entry_label = "Avvia registrazione",
                                   .loop_selected = true,
                                   .show_player = true,
                                   .swap_text = "Q/I",
                                   .swap_action = RecorderAction::Unswap};
  RecorderControls playing_plain = playing_swapped;
  playing_plain.pause_label = "Pausa";
  playing_plain.pause_action = RecorderAction::Pause;
  playing_plain.loop_selected = false;
  playing_plain.swap_text = "I/Q";
  playing_plain.swap_action = RecorderAction::Swap;
  RecorderControls playing_mono = playing_plain;
  // One channel has nothing to exchange, so text and action are both empty optionals. They have to
  // go together, or the window would have a label without an action or the reverse.
  playing_mono.swap_text.reset();
  playing_mono.swap_action.reset();
  RecorderControls not_opened_yet = playing_mono;
  // With playing set but no file information, the player stays hidden, yet pause and stop remain
  // enabled as for a file that plays.
  not_opened_yet.show_player = false;
  // At its end without "Ciclo" the engine has closed the file, paused: "Riprendi" and the bar
  // would reach nothing; "Stop" still goes back to the live source.
  RecorderControls ended = playing_swapped;
  ended.pause_enabled = false;
  ended.seek_enabled = false;
  ended.loop_selected = false;
  FileInfo mono = stereo(false, false, false);
  mono.channels = 1;

  const ControlsCase cases[] = {
      {"fresh settings, nothing runs", {}, idle},
      {"recording",
       {.recording = RecordingInfo{"x.wav", 1.0}, .has_last_recorded = true},
       recording},
      {"last played and last recorded known",
       {.has_last_played = true, .has_last_recorded = true},
       history},
      {"a paused, looping, swapped stereo file",
       {.file_info = stereo(true, true, true), .playing = true},
       playing_swapped},
      {"a stereo file playing",
       {.file_info = stereo(false, false, false), .playing = true},
       playing_plain},
      {"a mono file playing", {.file_info = mono, .playing = true}, playing_mono},
      {"a file asked for, not yet opened by the engine", {.playing = true}, not_opened_yet},
      {"a file played to its end",
       {.file_info = stereo(true, false, true), .playing = true, .ended = true},
       ended},
      // The engine's information of a file left by another source does not make a player.
      {"file information without a played file",
       {.file_info = stereo(true, true, false)},
       [&] {
         // The leftover information still sets the pause label and the loop mark, since both are
         // read from it directly. Enabling pause, showing the player and offering the swap also
         // need playing, so those stay as in idle although the file has two channels.
         RecorderControls c = idle;
         c.pause_label = "Riprendi";
         c.pause_action = RecorderAction::Resume;
         c.loop_selected = true;
         return c;
       }()},
  };
  // Fields are compared one by one so that a failure names the control and, through the trace, the
  // state. A field added to RecorderControls needs its own line here to be covered.
  for (const ControlsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RecorderControls got = recorder_controls(c.view);
    EXPECT_EQ(got.last_played_enabled, c.expected.last_played_enabled);
    EXPECT_EQ(got.last_rec_enabled, c.expected.last_rec_enabled);
    EXPECT_EQ(got.pause_label, c.expected.pause_label);
    EXPECT_EQ(got.pause_action, c.expected.pause_action);
    EXPECT_EQ(got.pause_enabled, c.expected.pause_enabled);
    EXPECT_EQ(got.stop_enabled, c.expected.stop_enabled);
    EXPECT_EQ(got.seek_enabled, c.expected.seek_enabled);
    EXPECT_EQ(got.record_menu_label, c.expected.record_menu_label);
    EXPECT_EQ(got.record_entry_label, c.expected.record_entry_label);
    EXPECT_EQ(got.record_action, c.expected.record_action);
    EXPECT_EQ(got.rename_enabled, c.expected.rename_enabled);
    EXPECT_EQ(got.loop_selected, c.expected.loop_selected);
    EXPECT_EQ(got.show_player, c.expected.show_player);
    EXPECT_EQ(got.swap_text, c.expected.swap_text);
    EXPECT_EQ(got.swap_action, c.expected.swap_action);
  }
}

TEST(SeekFraction, FromTheBarsLeftEdgeAndNotLimited) {
  // The arguments are the pointer's x, the bar's left edge and its width, and the result is (x -
  // left) / width. For 400 this is (400 - 100) / 400 = 0.75.
  EXPECT_DOUBLE_EQ(seek_fraction(100.0f, 100.0f, 400.0f), 0.0);
  EXPECT_DOUBLE_EQ(seek_fraction(400.0f, 100.0f, 400.0f), 0.75);
  // Positions beside the bar give values outside 0 to 1: 98 gives -2 / 400 = -0.005, and 503 gives
  // 403 / 400 = 1.0075.
  EXPECT_LT(seek_fraction(98.0f, 100.0f, 400.0f), 0.0);
  EXPECT_GT(seek_fraction(503.0f, 100.0f, 400.0f), 1.0);
}

// A bare application with the dialogs scripted and the engine's state as a test sets it.
struct Recorder : testing::Test {
  test::BareApp b;
  // Shared with the application, so a test can add answers and read the questions asked after the
  // application has used the same object.
  std::shared_ptr<test::AskingDialogs> dialogs = std::make_shared<test::AskingDialogs>();

  Recorder() {
    b.app.dialogs = dialogs;
    // Neither "deep" nor "Recordings" exists yet. Starting a recording therefore has to create two
    // levels, and a dialog looking for its start folder has to climb two levels to the temporary
    // folder.
    b.app.settings.rec_folder = text_of(b.dir / "deep" / "Recordings");
    // This centre is where the "7030kHz" in the expected file names comes from.
    state([](EngineState& s) { s.centre_hz = 7030000.0; });
  }
  // Passes a callable to the engine's state, so the same helper serves for writing it in a test
  // and for reading it in follow().
  template <class F>
  void state(F&& f) {
    b.app.engine.engine_state.with(std::forward<F>(f));
  }
  // The frame's inputs as update() takes them from the engine's state.
  void follow() {
    // The values given here only make a complete frame; the copy on the next line brings in the
    // engine's state. A change made with state() has no effect on the playback logic until
    // follow() is called again.
    FrameInputs frame = FrameInputs::of(96000.0, 7030000.0, 600.0f);
    state([&](const EngineState& s) { copy_frame_inputs(s, frame); });
    follow_played_file(b.app, frame);
  }
  // The view is built anew for each action, so state and settings changed just before are taken
  // into account. The outcome carries the action alone, its other fields at their defaults.
  void act(RecorderAction action, const UtcDateTime& now = MARCH_5) {
    carry_out_recorder(b.app, recorder_view(b.app), RecorderOutcome{.action = action}, now);
  }
};

TEST_F(Recorder, StartingCreatesTheFolderNamesTheFileAndSendsTheEntries) {
  b.app.settings.call = "I1ABC";
  act(RecorderAction::Rec);
  const auto folder = b.dir / "deep" / "Recordings";
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  const std::string path = text_of(folder / "20240305_070809Z_7030kHz.wav");
  // The path is remembered when the command is sent, without waiting for the engine to create the
  // file. The numbering of the next recording relies on this.
  EXPECT_EQ(b.app.settings.last_recorded, path);
  // commands() hands over what was sent since its last call. That is why the second recording's
  // command is found at index 0 again further down.
  const auto sent = b.commands();
  ASSERT_EQ(sent.size(), 1u);
  const auto& start = std::get<cmd::StartRecording>(sent[0]);
  EXPECT_EQ(start.path, path);
  EXPECT_EQ(start.info, recording_info(b.app.settings, MARCH_5));

  // Started again within the same second: the first recording keeps its file.
  act(RecorderAction::Rec);
  // Nothing in this test creates the first file, so a look at the disk would find its name free.
  // The 2 comes from last_recorded, which is passed on as the name just asked for.
  EXPECT_EQ(b.app.settings.last_recorded, text_of(folder / "20240305_070809Z_7030kHz_2.wav"));
  EXPECT_EQ(std::get<cmd::StartRecording>(b.commands().at(0)).path, b.app.settings.last_recorded);
}

TEST_F(Recorder, StopEndsTheRecordingAndThenThePlayback) {
  struct Case {
    const char* name;
    bool recording;
    bool playing;
    // Only the kinds of the commands and their order are compared, not their contents.
    std::vector<std::size_t> sent;  // variant indices in order
  };
  // The indices are taken from sample commands instead of being written as numbers, so reordering
  // the variant's alternatives does not break the test.
  const std::size_t stop_rec = EngineCommand(cmd::StopRecording{}).index();
  const std::size_t start = EngineCommand(cmd::Start{}).index();
  const Case cases[] = {
      {"both", true, true, {stop_rec, start}},
      {"recording only", true, false, {stop_rec}},
      {"playing only", false, true, {start}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state([&](EngineState& s) {
      // The two halves of Stop have separate conditions: recording in the engine's state brings
      // StopRecording, and playing_file brings the Start of the live source.
      s.recording = c.recording ? std::optional(RecordingInfo{"x.wav", 2.0}) : std::nullopt;
    });
    // No branch clears playing_file, because Stop did so in the case before, as the last check of
    // the loop confirms. "recording only" depends on that.
    if (c.playing) b.app.playing_file = "/tmp/a.wav";
    act(RecorderAction::Stop);
    std::vector<std::size_t> got;
    for (const auto& command : b.commands()) got.push_back(command.index());
    EXPECT_EQ(got, c.sent);
    EXPECT_FALSE(b.app.playing_file);
  }
}

TEST_F(Recorder, PlayerControlsSendTheirCommands) {
  // The seek travels in its own field beside the action, so it needs no action to be sent.
  carry_out_recorder(b.app, recorder_view(b.app), RecorderOutcome{.seek = 0.75}, MARCH_5);
  act(RecorderAction::Pause);
  act(RecorderAction::Resume);
  act(RecorderAction::LoopOn);
  act(RecorderAction::LoopOff);
  act(RecorderAction::Swap);
  act(RecorderAction::Unswap);
  // Nothing is being recorded here, yet the command goes out. StopRec does not look at the state,
  // unlike Stop, which leaves StopRecording out when no recording runs.
  act(RecorderAction::StopRec);
  const auto sent = b.commands();
  // One seek and seven actions give eight commands, so none of them sends a second one or is
  // dropped.
  ASSERT_EQ(sent.size(), 8u);
  EXPECT_EQ(std::get<cmd::Seek>(sent[0]).fraction, 0.75);
  EXPECT_TRUE(std::get<cmd::Pause>(sent[1]).paused);
  EXPECT_FALSE(std::get<cmd::Pause>(sent[2]).paused);
  EXPECT_TRUE(std::get<cmd::Loop>(sent[3]).looping);
  EXPECT_FALSE(std::get<cmd::Loop>(sent[4]).looping);
  EXPECT_TRUE(std::get<cmd::SwapIq>(sent[5]).swap);
  EXPECT_FALSE(std::get<cmd::SwapIq>(sent[6]).swap);
  EXPECT_TRUE(std::holds_alternative<cmd::StopRecording>(sent[7]));
}

TEST_F(Recorder, TheCloseButtonClosesTheWindowAfterTheSeekGoesOut) {
  b.app.windows.recorder_open = true;
  // Closing and seeking arrive in the same frame, and closing must not swallow the seek. The
  // fraction left of the bar is passed on as it is, not raised to 0.
  carry_out_recorder(b.app, recorder_view(b.app), RecorderOutcome{.open = false, .seek = -0.01},
                     MARCH_5);
  EXPECT_FALSE(b.app.windows.recorder_open);
  const auto sent = b.commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<cmd::Seek>(sent[0]).fraction, -0.01);
}

TEST_F(Recorder, OpeningAFilePlaysWhatTheDialogChose) {
  // The test writes no such file: opening passes the path on without looking at the disk, and a
  // missing file shows up later as an error in the engine's state.
  dialogs->answers.push_back(test::AskingDialogs::chosen(b.dir / "band.WAV"));
  act(RecorderAction::Open);
  ASSERT_EQ(dialogs->asked.size(), 1u);
  EXPECT_EQ(dialogs->asked[0].kind, "open");
  EXPECT_EQ(dialogs->asked[0].filter->name, "WAV");
  EXPECT_EQ(dialogs->asked[0].filter->extensions, std::vector<std::string>{"wav"});
  // The recordings folder is not made yet: the dialog starts in the nearest folder there is.
  EXPECT_EQ(dialogs->asked[0].start_folder, b.dir.path());
  const std::string path = text_of(b.dir / "band.WAV");
  EXPECT_EQ(b.app.playing_file, path);
  EXPECT_EQ(b.app.settings.last_played, path);
  const auto sent = b.commands();
  ASSERT_EQ(sent.size(), 1u);
  const StartParams& p = std::get<cmd::Start>(sent[0]).params;
  EXPECT_EQ(p.source, Source::File);
  EXPECT_EQ(p.file_path, path);

  // The single answer has been used up, and a dialog without an answer counts as cancelled.
  act(RecorderAction::Open);  // cancelled
  EXPECT_TRUE(b.commands().empty());
}

TEST_F(Recorder, TheReplayEntriesPlayTheRememberedFiles) {
  b.app.settings.last_played = "/srv/played.wav";
  b.app.settings.last_recorded = "/srv/recorded.wav";
  act(RecorderAction::LastPlayed);
  act(RecorderAction::LastRec);
  const auto sent = b.commands();
  // The second file starts without a stop in between; its Start simply follows the first.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(std::get<cmd::Start>(sent[0]).params.file_path, "/srv/played.wav");
  EXPECT_EQ(std::get<cmd::Start>(sent[1]).params.file_path, "/srv/recorded.wav");
  EXPECT_EQ(b.app.playing_file, "/srv/recorded.wav");
  // Replaying a recording also makes it the last played file, so the two remembered paths are
  // equal afterwards.
  EXPECT_EQ(b.app.settings.last_played, "/srv/recorded.wav");
}

TEST_F(Recorder, TheFolderDialogStartsInTheFolderAndChangesIt) {
  const std::string before = b.app.settings.rec_folder;
  act(RecorderAction::Folder);  // cancelled
  EXPECT_EQ(b.app.settings.rec_folder, before);
  dialogs->answers.push_back(test::AskingDialogs::chosen(b.dir / "elsewhere"));
  act(RecorderAction::Folder);
  EXPECT_EQ(b.app.settings.rec_folder, text_of(b.dir / "elsewhere"));
  ASSERT_EQ(dialogs->asked.size(), 2u);
  EXPECT_EQ(dialogs->asked[1].kind, "folder");
  EXPECT_EQ(dialogs->asked[1].start_folder, b.dir.path());  // the folder is not made yet
  // Once it exists, in the folder itself.
  std::filesystem::create_directories(b.dir / "elsewhere");
  act(RecorderAction::Folder);
  EXPECT_EQ(dialogs->asked[2].start_folder, b.dir / "elsewhere");
  // The folder matters when the next recording is named, so changing it sends the engine nothing.
  EXPECT_TRUE(b.commands().empty());
}

TEST_F(Recorder, RenamingNeverReplacesAFileUnlessTheUserAgreed) {
  const auto old = b.dir.write("20240305_070809Z_7030kHz.wav", "recording");
  const auto other = b.dir.write("other.wav", "other");
  b.app.settings.last_recorded = text_of(old);

  // Chosen over an existing file without the dialog's question: nothing moves.
  dialogs->answers.push_back(test::AskingDialogs::chosen(other));
  act(RecorderAction::Rename);
  ASSERT_EQ(dialogs->asked.size(), 1u);
  EXPECT_EQ(dialogs->asked[0].kind, "save");
  EXPECT_EQ(dialogs->asked[0].proposed_name, "20240305_070809Z_7030kHz.wav");
  EXPECT_EQ(dialogs->asked[0].start_folder, b.dir.path());  // the recording's folder
  EXPECT_EQ(dialogs->asked[0].filter->name, "WAV");
  // The remembered path may change only together with the file. After a refused move it has to
  // keep naming the place where the recording still is.
  EXPECT_EQ(b.app.settings.last_recorded, text_of(old));
  EXPECT_EQ(test::read_file(old), "recording");
  EXPECT_EQ(test::read_file(other), "other");

  // A free name.
  const auto moved = b.dir / "contest.wav";
  // The steps build on each other: this move starts from the original name, and the last one
  // starts from contest.wav.
  dialogs->answers.push_back(test::AskingDialogs::chosen(moved));
  act(RecorderAction::Rename);
  EXPECT_EQ(b.app.settings.last_recorded, text_of(moved));
  EXPECT_EQ(test::read_file(moved), "recording");
  EXPECT_FALSE(std::filesystem::exists(old));

  // The user agreed to replace the other file.
  dialogs->answers.push_back(test::AskingDialogs::chosen(other, true));
  // The true in the answer above says that the dialog asked about replacing and the user agreed.
  // The same target was refused in the first step without it.
  act(RecorderAction::Rename);
  EXPECT_EQ(b.app.settings.last_recorded, text_of(other));
  // Only the content shows that the move took place, since a file of this name existed before too.
  EXPECT_EQ(test::read_file(other), "recording");
  EXPECT_TRUE(b.commands().empty());
}

TEST_F(Recorder, ARenameTheFileSystemRefusesChangesNothing) {
  // The recording was never written, so the move fails for lack of a source although the new name
  // is free.
  b.app.settings.last_recorded = text_of(b.dir / "gone.wav");
  dialogs->answers.push_back(test::AskingDialogs::chosen(b.dir / "new.wav"));
  act(RecorderAction::Rename);
  EXPECT_EQ(b.app.settings.last_recorded, text_of(b.dir / "gone.wav"));
  EXPECT_EQ(b.app.status_line, "");
}

// A name in a legacy encoding is no Unicode text: kept as text with its characters replaced, it
// would name another folder or file than the one chosen.
TEST_F(Recorder, EachDialogRefusesAPathThatIsNotUnicode) {
  const std::filesystem::path odd =
      test::path_not_unicode(path_to_utf8(b.dir.path()) + "/citt", "");
  std::error_code made;
  // The overload with an error code reports a refusal in made instead of throwing, so that the
  // test can skip itself.
  std::filesystem::create_directory(odd, made);
  // Wine keeps Windows' names in UTF-8, which has no form for half a UTF-16 pair.
  if (made) GTEST_SKIP() << "this file system keeps no name that is no Unicode text";
  const auto played = odd / "band.wav";
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the dialog chooses it.
  std::ofstream(played, std::ios::binary) << "RIFF";
  const auto old = b.dir.write("20240305_070809Z_7030kHz.wav", "recording");
  b.app.settings.last_recorded = text_of(old);
  // One snapshot serves the three cases, because none of them may change a setting.
  const Settings before = b.app.settings;
  struct Case {
    const char* dialog;
    RecorderAction action;
    std::filesystem::path chosen;
  };
  const Case cases[] = {
      {"Cartella…", RecorderAction::Folder, odd},
      {"Apri file…", RecorderAction::Open, played},
      {"Sposta/rinomina…", RecorderAction::Rename, odd / "contest.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    // Cleared each time, or the message of the case before would satisfy the check for this one.
    b.app.status_line.clear();
    dialogs->answers.push_back(test::AskingDialogs::chosen(c.chosen));
    act(c.action);
    EXPECT_EQ(b.app.status_line, PATH_NOT_UTF8);
    EXPECT_EQ(b.app.settings.rec_folder, before.rec_folder);
    EXPECT_EQ(b.app.settings.last_played, before.last_played);
    EXPECT_EQ(b.app.settings.last_recorded, before.last_recorded);
    EXPECT_FALSE(b.app.playing_file);
    EXPECT_TRUE(b.commands().empty());
  }
  EXPECT_EQ(test::read_file(old), "recording");  // not moved
  EXPECT_FALSE(std::filesystem::exists(odd / "contest.wav"));
}

TEST_F(Recorder, AFailedStartOfThePlayedFileReturnsToTheLiveSourceWithItsError) {
  // play_file sets playing_file and sends a Start, which raises starts_sent. Until starts_taken
  // reaches that number, source_started and error still describe the source before it.
  play_file(b.app, "/srv/missing.wav");
  (void)b.commands();
  // The engine has not taken the file's Start yet: the old source's state says nothing.
  state([](EngineState& s) {
    s.source_started = false;
    s.error = "vecchio errore";
  });
  follow();
  EXPECT_TRUE(b.app.playing_file);
  EXPECT_TRUE(b.commands().empty());

  state([&](EngineState& s) {
    // Now the counts are equal, so the stopped source and its error belong to the file.
    s.starts_taken = b.app.engine.starts_sent;
    s.error = "Impossibile aprire il file: No such file or directory";
  });
  follow();
  EXPECT_FALSE(b.app.playing_file);
  EXPECT_EQ(b.app.status_line, "Errore: Impossibile aprire il file: No such file or directory");
  const auto sent = b.commands();
  ASSERT_EQ(sent.size(), 1u);
  // The live source is the one in the settings, and the fixture leaves that at the demonstration
  // band.
  EXPECT_EQ(std::get<cmd::Start>(sent[0]).params.source, Source::Demo);

  // Once no file plays, nothing more happens.
  follow();
  // The error is still in the engine's state, but with playing_file empty it is not handled twice,
  // so no second Start goes out.
  EXPECT_TRUE(b.commands().empty());
}

// The error of a file that could not be opened stays while the live source it returned to
// runs, and goes once a later start works: there it would stand beside a file playing well.
TEST_F(Recorder, TheErrorOfAFileThatFailedGoesOnceALaterStartWorks) {
  // Plays a file that fails and lets the live source come back, which takes two frames. The
  // fallback sends a Start of its own, so starts_taken has to be brought up to starts_sent a
  // second time.
  const auto fail_to_play = [&] {
    play_file(b.app, "/srv/missing.wav");
    state([&](EngineState& s) {
      s.starts_taken = b.app.engine.starts_sent;
      s.source_started = false;
      s.error = "Impossibile aprire il file: No such file or directory";
    });
    follow();
    // The live source starts again, and works.
    state([&](EngineState& s) {
      s.starts_taken = b.app.engine.starts_sent;
      s.source_started = true;
      s.error.reset();
    });
    follow();
    // A failed ASSERT leaves just this lambda, not the test that called it.
    ASSERT_EQ(b.app.status_line, "Errore: Impossibile aprire il file: No such file or directory");
  };
  fail_to_play();
  play_file(b.app, "/srv/band.wav");
  follow();  // not taken yet
  EXPECT_EQ(b.app.status_line, "Errore: Impossibile aprire il file: No such file or directory");
  // The count is all that has to change: source_started is still true and error still empty from
  // the live source, and both now speak for the new file.
  state([&](EngineState& s) { s.starts_taken = b.app.engine.starts_sent; });
  follow();
  EXPECT_EQ(b.app.status_line, "");
  EXPECT_EQ(b.app.playing_file, "/srv/band.wav");

  // A message given meanwhile is not the error's to take away.
  fail_to_play();
  // Another message has replaced the error in the status line. The later success may clear the
  // line only while it still shows that error.
  b.app.status_line = "Banda 40 m";
  play_file(b.app, "/srv/band.wav");
  state([&](EngineState& s) { s.starts_taken = b.app.engine.starts_sent; });
  follow();
  EXPECT_EQ(b.app.status_line, "Banda 40 m");
}

TEST_F(Recorder, AFileTheEngineOpenedKeepsPlaying) {
  play_file(b.app, "/srv/band.wav");
  state([&](EngineState& s) {
    // Being taken and having started together mean success, so the frame leaves playing_file
    // alone.
    s.starts_taken = b.app.engine.starts_sent;
    s.source_started = true;
  });
  follow();
  EXPECT_EQ(b.app.playing_file, "/srv/band.wav");
}

}  // namespace
}  // namespace koral
