/*
 * Decides what the recorder window may offer and carries out what was clicked in it, talking to
 * the engine through commands and reading its state under a lock. A frame runs recorder_view, then
 * recorder_controls, then carry_out_recorder with the same view. The two follow functions compare
 * the engine's progress, as the frame saw it, with what the app remembers, and correct the played
 * file and last_recorded. That setting is shared: starting, renaming and following a recording
 * write it, while playback, renaming and the choice of the next free name read it.
 */
#include "ui/recorder.hpp"

#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/file_rename.hpp"
#include "platform/file_system.hpp"
#include "platform/path_text.hpp"
#include "platform/utf8.hpp"
#include "ui/app.hpp"
#include "ui/info_windows.hpp"
#include "ui/source_start.hpp"

namespace koral {

namespace {

const FileFilter WAV_FILTER{.name = "WAV", .extensions = {"wav"}};

// Where a dialog about the folder `text` starts: the recordings folder does not exist before
// the first recording, and a dialog asked to start in it would start in the working folder.
std::optional<std::filesystem::path> start_folder(const std::string& text) {
  // No text, or text that does not convert to a path, gives no start folder at all rather than a
  // guessed one.
  if (text.empty()) return std::nullopt;
  const std::optional<std::filesystem::path> path = utf8_to_path(text);
  if (!path) return std::nullopt;
  return nearest_existing_folder(*path);
}

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path_to_utf8(path)); }

// Names the new file and remembers it before the engine has confirmed anything. A second start
// within the same second therefore still finds the first name in last_recorded and moves on to
// "_2", even if the first file is not on the disk yet.
void start_recording(App& app, const UtcDateTime& now) {
  const std::filesystem::path folder =
      utf8_to_path(app.settings.rec_folder).value_or(std::filesystem::path());
  if (!folder.empty()) (void)make_folders(folder);  // failure ignored
  const double centre =
      app.engine.engine_state.with([](const EngineState& s) { return s.centre_hz; });
  // Read before last_recorded is overwritten below; afterwards it would hold the new name and the
  // previous request would be forgotten.
  const std::filesystem::path taken =
      utf8_to_path(app.settings.last_recorded).value_or(std::filesystem::path());
  const std::filesystem::path path =
      free_recording_path(folder, recording_file_name(now, centre), taken);
  app.settings.last_recorded = path_text(path);
  // The engine gets the same text that was stored, so the setting and the requested file name
  // cannot differ.
  app.engine.send(cmd::StartRecording{.path = app.settings.last_recorded,
                                      .info = recording_info(app.settings, now)});
}

// The text of a path a dialog chose; nothing, with the reason on the status line, when it is
// not Unicode.
std::optional<std::string> chosen_text(App& app, const DialogResult& r) {
  if (r.outcome != DialogOutcome::Chosen) return std::nullopt;
  return chosen_path_text(r.path, app.status_line);
}

void choose_folder(App& app) {
  if (!app.dialogs) return;
  const DialogResult r = app.dialogs->choose_folder(start_folder(app.settings.rec_folder));
  if (std::optional<std::string> text = chosen_text(app, r)) app.settings.rec_folder = *text;
}

void open_file(App& app) {
  if (!app.dialogs) return;
  const DialogResult r = app.dialogs->open_file(WAV_FILTER, start_folder(app.settings.rec_folder));
  if (std::optional<std::string> text = chosen_text(app, r)) play_file(app, *text);
}

// Moves the last recording to the place chosen in a save dialog. A cancelled dialog or a path that
// is not Unicode ends it before the disk is touched.
void rename_last(App& app) {
  if (!app.dialogs) return;
  const std::optional<std::filesystem::path> old = utf8_to_path(app.settings.last_recorded);
  if (!old) return;
  const std::string proposed = path_text(old->filename());
  // In the recording's own folder, where the name proposed is.
  const DialogResult r =
      app.dialogs->save_file(WAV_FILTER, proposed, nearest_existing_folder(old->parent_path()));
  const std::optional<std::string> text = chosen_text(app, r);
  if (!text) return;
  // Only a replacement the user has just agreed to may overwrite a file.
  const std::error_code ec =
      r.replace_confirmed ? rename_replacing(*old, r.path) : rename_no_replace(*old, r.path);
  // The setting follows the file only after the move has worked; on an error last_recorded goes on
  // naming the old place.
  if (!ec) app.settings.last_recorded = *text;
}

}  // namespace

RecorderView recorder_view(App& app) {
  RecorderView view;
  // file_info and ended are taken under one hold so that they describe the same moment of the
  // engine.
  app.engine.engine_state.with([&](const EngineState& s) {
    view.file_info = s.file_info;
    view.ended = s.status.starts_with(STATUS_PLAYBACK_ENDED);
  });
  view.recording = app.engine.engine_state.with([](const EngineState& s) { return s.recording; });
  view.playing = app.playing_file.has_value();
  view.has_last_played = !app.settings.last_played.empty();
  view.has_last_recorded = !app.settings.last_recorded.empty();
  view.dark_mode = app.settings.dark_mode;
  view.folder = app.settings.rec_folder;
  return view;
}

// Depends on the view alone, so each state can be checked without a window or an engine. Labels
// and actions are chosen together: a paused file gives "Riprendi" with Resume, a running one
// "Pausa" with Pause.
RecorderControls recorder_controls(const RecorderView& v) {
  RecorderControls c;
  const bool recording = v.recording.has_value();
  const bool paused = v.file_info && v.file_info->paused;
  c.last_played_enabled = v.has_last_played;
  c.last_rec_enabled = v.has_last_recorded;
  c.pause_label = paused ? "Riprendi" : "Pausa";
  c.pause_action = paused ? RecorderAction::Resume : RecorderAction::Pause;
  // An ended file is closed: neither resuming nor seeking reaches it.
  c.pause_enabled = v.playing && !v.ended;
  c.stop_enabled = v.playing || recording;
  // Does not ask whether a file is playing, because the bar is drawn only when show_player is
  // true.
  c.seek_enabled = !v.ended;
  c.record_menu_label = recording ? "In registrazione" : "Registra";
  c.record_entry_label = recording ? "Ferma registrazione" : "Avvia registrazione";
  c.record_action = recording ? RecorderAction::StopRec : RecorderAction::Rec;
  // Held back during a recording, when last_recorded names the file still being written.
  c.rename_enabled = v.has_last_recorded && !recording;
  c.loop_selected = v.file_info && v.file_info->looping;
  // Also the drawing code's guarantee that file_info has a value: it dereferences the optional on
  // the strength of this flag.
  c.show_player = v.playing && v.file_info;
  if (c.show_player && v.file_info->channels == 2) {
    c.swap_text = v.file_info->iq_swap ? "Q/I" : "I/Q";
    c.swap_action = v.file_info->iq_swap ? RecorderAction::Unswap : RecorderAction::Swap;
  }
  return c;
}

// The centre is rounded to whole kHz: 1 May 2024 at 12:00:00 with 7029600 Hz gives
// "20240501_120000Z_7030kHz.wav". Starts in the same second at nearly the same centre share a
// name, which free_recording_path sorts out.
std::string recording_file_name(const UtcDateTime& t, double centre_hz) {
  char name[96];
  std::snprintf(name, sizeof name, "%04lld%02u%02u_%02u%02u%02uZ_%.0fkHz.wav",
                static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second,
                centre_hz / 1000.0);
  return name;
}

std::string qtr_text(const UtcDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u",
                static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

std::vector<InfoEntry> recording_info(const Settings& s, const UtcDateTime& start) {
  return {
      {"IART", s.name},         {"CALL", s.call}, {"QTH", s.qth},
      {"QTR", qtr_text(start)}, {"CHAN", "I/Q"},  {"ISFT", std::string(PROGRAM_NAME)},
  };
}

// Tries the plain name first, then counts up from 2 until a candidate is neither on the disk nor
// equal to `taken`. With "a.wav" and "a_2.wav" present the result is "a_3.wav".
std::filesystem::path free_recording_path(const std::filesystem::path& folder,
                                          const std::string& name,
                                          const std::filesystem::path& taken) {
  const std::filesystem::path first = folder / name;
  // A name whose status cannot be read (a folder that may not be searched, a link loop, a
  // name too long) counts as free: the engine's create then reports what fails.
  const auto used = [&](const std::filesystem::path& p) { return p == taken || name_taken(p); };
  if (!used(first)) return first;
  const std::filesystem::path stem = first.stem();
  const std::filesystem::path extension = first.extension();
  for (unsigned n = 2;; ++n) {
    // The += below appends to the last component, where / would have made a new folder level.
    std::filesystem::path candidate = folder / stem;
    candidate += "_" + std::to_string(n);
    candidate += extension;
    if (!used(candidate)) return candidate;
  }
}

// With the bar at 100 and 400 wide, a pointer at 300 gives 0.5 and one at 520 gives 1.05. The
// width must not be zero; the progress bar passes at least 1.
double seek_fraction(float pointer_x, float bar_left, float bar_width) {
  return (static_cast<double>(pointer_x) - bar_left) / bar_width;
}

// Closing only hides the window: it sends the engine no stop, and a seek or action from the same
// frame is still carried out.
void carry_out_recorder(App& app, const RecorderView& view, const RecorderOutcome& outcome,
                        const UtcDateTime& now) {
  if (!outcome.open) app.windows.recorder_open = false;
  if (outcome.seek) app.engine.send(cmd::Seek{.fraction = *outcome.seek});
  if (!outcome.action) return;
  switch (*outcome.action) {
    case RecorderAction::Rec:
      start_recording(app, now);
      break;
    case RecorderAction::Stop:
      // One button ends both activities. The recording is judged by the view the user saw, the
      // playback by the app's present state; leaving a file means going back to the live source.
      if (view.recording) app.engine.send(cmd::StopRecording{});
      if (app.playing_file) start_live_source(app);
      break;
    case RecorderAction::StopRec:
      app.engine.send(cmd::StopRecording{});
      break;
    case RecorderAction::Open:
      open_file(app);
      break;
    case RecorderAction::LastPlayed:
      // A temporary copy is passed, so the argument does not depend on the setting staying
      // unchanged during the call.
      play_file(app, std::string(app.settings.last_played));
      break;
    case RecorderAction::LastRec:
      play_file(app, std::string(app.settings.last_recorded));
      break;
    case RecorderAction::Folder:
      choose_folder(app);
      break;
    case RecorderAction::Rename:
      rename_last(app);
      break;
    case RecorderAction::Pause:
      app.engine.send(cmd::Pause{.paused = true});
      break;
    case RecorderAction::Resume:
      app.engine.send(cmd::Pause{.paused = false});
      break;
    case RecorderAction::LoopOn:
      app.engine.send(cmd::Loop{.looping = true});
      break;
    case RecorderAction::LoopOff:
      app.engine.send(cmd::Loop{.looping = false});
      break;
    case RecorderAction::Swap:
      app.engine.send(cmd::SwapIq{.swap = true});
      break;
    case RecorderAction::Unswap:
      app.engine.send(cmd::SwapIq{.swap = false});
      break;
  }
}

void follow_played_file(App& app, const FrameInputs& frame) {
  // Until the engine has taken the starts sent to it, source_started may still speak of an earlier
  // one, so neither half below acts on it.
  const bool caught_up = app.engine.caught_up(frame.starts_taken);
  // A start after the return to the live source has worked: the file's error is old news, as
  // the engine's own error is, unless another message has taken its place meanwhile.
  if (app.played_file_error && caught_up && frame.source_started &&
      app.engine.last_start_sent > app.played_file_error->live_start) {
    const App::PlayedFileError& shown = *app.played_file_error;
    // Both the mark of when the message was given and its text must match, so a newer message on
    // the status line is left alone.
    if (app.status_line.given() == shown.given && app.status_line == shown.text) {
      app.status_line.clear();
    }
    app.played_file_error.reset();
  }
  if (!app.playing_file || !caught_up || frame.source_started) return;
  // The live Start clears the engine's error once it succeeds; the status line keeps it.
  const std::optional<std::string> error = frame.status.error;
  // Comes before last_start_sent is read below, so that live_start stands for this very start. If
  // that is 8, the live source's own success does not wipe the message; a working start numbered 9
  // or later does.
  start_live_source(app);
  if (error) {
    app.status_line = "Errore: " + *error;
    app.played_file_error = App::PlayedFileError{.live_start = app.engine.last_start_sent,
                                                 .given = app.status_line.given(),
                                                 .text = app.status_line.text()};
  }
}

// Acts once per change of the file counter, so a name set by a rename is not overwritten in the
// frames that follow. An empty path leaves the setting as it was.
void follow_recorded_file(App& app, const FrameInputs& frame) {
  if (frame.recording_files == app.recording_files_seen) return;
  app.recording_files_seen = frame.recording_files;
  std::string path =
      app.engine.engine_state.with([](const EngineState& s) { return s.recording_path; });
  if (!path.empty()) app.settings.last_recorded = std::move(path);
}

}  // namespace koral
