// User interface: the I/Q recorder and player as plain rules: the recording's name and INFO
// entries, which controls the window offers in each state, and what each control does once the
// window has been drawn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_state.hpp"
#include "platform/utc.hpp"
#include "ui/colour.hpp"
#include "ui/view.hpp"
#include "wav/wav_info.hpp"
#include "wav/wav_reader.hpp"

namespace koral {

struct App;
struct Settings;

// What a control of the window asks for; carried out after the window.
enum class RecorderAction : std::uint8_t {
  Folder,      // "Cartella…"
  Open,        // "Apri file…"
  LastPlayed,  // "Ultimo riprodotto"
  LastRec,     // "Ultimo registrato"
  Pause,
  Resume,
  Stop,
  Rec,      // "Avvia registrazione"
  StopRec,  // "Ferma registrazione"
  Rename,   // "Sposta/rinomina ultima registrazione…"
  LoopOn,
  LoopOff,
  Swap,    // a click on "I/Q"
  Unswap,  // a click on "Q/I"
};

// What the window shows in one frame, copied at its start.
struct RecorderView {
  std::optional<FileInfo> file_info{};
  std::optional<RecordingInfo> recording{};
  bool playing = false;
  bool ended = false;  // the engine says the played file ended ("Riproduzione terminata")
  bool has_last_played = false;
  bool has_last_recorded = false;
  bool dark_mode = true;
  std::string folder{};
};

// The copy for this frame: the file information and the recording under two short holds.
RecorderView recorder_view(App& app);

// The window's controls in one state.
struct RecorderControls {
  bool last_played_enabled = false;
  bool last_rec_enabled = false;
  std::string_view pause_label{};
  RecorderAction pause_action = RecorderAction::Pause;
  bool pause_enabled = false;
  bool stop_enabled = false;
  bool seek_enabled = false;  // the progress bar
  std::string_view record_menu_label{};
  std::string_view record_entry_label{};
  RecorderAction record_action = RecorderAction::Rec;
  bool rename_enabled = false;
  bool loop_selected = false;
  bool show_player = false;                     // the player lines instead of "Nessun file…"
  std::optional<std::string_view> swap_text{};  // "I/Q" or "Q/I", for a stereo file
  std::optional<RecorderAction> swap_action{};
};

RecorderControls recorder_controls(const RecorderView& view);

// What the window recorded in its frame.
struct RecorderOutcome {
  bool open = true;  // false: the close button was clicked
  std::optional<RecorderAction> action{};
  std::optional<double> seek{};  // fraction of the file
};

// "{yyyy}{mm}{dd}_{HH}{MM}{SS}Z_{kHz}kHz.wav": the start time and the centre in whole kHz.
std::string recording_file_name(const UtcDateTime& start, double centre_hz);
// "yyyy-mm-dd HH:MM:SS", the QTR entry's text.
std::string qtr_text(const UtcDateTime& start);
// IART, CALL, QTH, QTR, CHAN, ISFT; the engine adds QRG.
std::vector<InfoEntry> recording_info(const Settings& settings, const UtcDateTime& start);

// `name` in `folder`, or with "_2", "_3" … before its extension when a file of that name is
// there already or is the recording just asked for (`taken`, which the engine may not have
// created yet).
std::filesystem::path free_recording_path(const std::filesystem::path& folder,
                                          const std::string& name,
                                          const std::filesystem::path& taken);

// Where a click on the progress bar seeks to: not limited to 0..1.
double seek_fraction(float pointer_x, float bar_left, float bar_width);

// The outcome of the window's frame, in order: closing, the seek, the action, with what the
// frame showed in `view`. `now` is the time a recording started here is named after.
void carry_out_recorder(App& app, const RecorderView& view, const RecorderOutcome& outcome,
                        const UtcDateTime& now);

// A played file whose Start the engine has taken (as the frame's start saw it) and failed: its
// error stays on the status line, the player forgets the file and the live source starts
// again; the error goes from the status line once a later start works. Every frame.
void follow_played_file(App& app, const FrameInputs& frame);

// A recording goes on in new files (a new rate or centre, the size limit): once the engine has
// opened one (as the frame's start saw it), last_recorded names it, so that "Ultimo registrato"
// and "Sposta/rinomina…" act on the file written last. Every frame.
void follow_recorded_file(App& app, const FrameInputs& frame);

inline constexpr std::string_view RECORDER_TITLE = "Registratore I/Q";
inline constexpr float RECORDER_WIDTH = 420.0f;
// Where the window opens first.
inline constexpr float RECORDER_LEFT = 80.0f;
inline constexpr float RECORDER_TOP = 120.0f;
// The played part of the player's progress bar.
inline constexpr Colour PROGRESS_FILL = rgb(60, 120, 220);

}  // namespace koral
