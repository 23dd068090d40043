// Receiver engine: what the engine thread publishes for the user interface (the waterfall
// ring, the display spectrum, the decoder snapshots, the call list, status and error texts,
// the played file and the recording, the band geometry and the measured levels), and the
// playback clock of a played recording.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/call_list.hpp"
#include "engine/snapshots.hpp"
#include "engine/waterfall_ring.hpp"
#include "platform/shared.hpp"
#include "wav/wav_info.hpp"
#include "wav/wav_reader.hpp"

namespace koral {

inline constexpr std::uint64_t WATERFALL_ROWS = 2048;

// The engine's status texts.
inline constexpr std::string_view STATUS_STOPPED = "Fermo";
inline constexpr std::string_view STATUS_PREPARING = "Preparazione…";
inline constexpr std::string_view STATUS_RECEIVING = "In ricezione";
inline constexpr std::string_view STATUS_WAITING = "In attesa di dati dal ricevitore…";
inline constexpr std::string_view STATUS_PLAYBACK_ENDED = "Riproduzione terminata";
// A played file that was cut short (by another program) after it was opened.
inline constexpr std::string_view STATUS_PLAYBACK_CUT_SHORT =
    "Riproduzione terminata: il file finisce prima del previsto";

// The running recording.
struct RecordingInfo {
  std::string file_name;  // of the file now being written, without its folder
  double seconds = 0.0;   // of the whole recording, its earlier files included

  bool operator==(const RecordingInfo&) const = default;
};

// The ring's geometry and pixels come first, as WaterfallRing. Ring, spectrum and pipeline are
// replaced together under one hold of the lock, so every row pushed fits the ring and the
// spectrum has one value per pixel of a row.
struct EngineState : WaterfallRing {
  std::vector<float> spectrum;            // dB, lowest frequency first
  std::vector<DecoderSnapshot> decoders;  // sorted by frequency
  std::vector<CallEntry> calls;           // sorted by freq_hz
  std::string status;
  std::string source_label;
  std::optional<std::string> error;   // of the last failed Start or StartRecording
  std::optional<FileInfo> file_info;  // the played file
  std::optional<RecordingInfo> recording;
  // The file a recording writes now, or wrote last (as text), and how many files recordings have
  // opened: a recording goes on in new files after a change of rate or centre and at its size
  // limit, and the user interface takes the name whenever the count moves.
  std::string recording_path;
  std::uint64_t recording_files = 0;
  std::optional<std::string> audio_error;  // why the audio output did not open
  double sample_rate = 0.0;
  double centre_hz = 0.0;
  double hz_per_bin = 0.0;
  float noise_floor_db = 0.0f;
  float dsp_load = 0.0f;
  float rx_level_db = 0.0f;
  bool audio_ok = false;
  bool receiving = false;
  bool source_started = false;
  // A full publication has happened since the engine loaded callsigns.json. Until then `calls`
  // is empty whatever the file holds, so an exit must not write it over the stored list.
  bool calls_published = false;
  // Start and SetCenter commands taken so far, applied or dropped. The user interface counts the
  // ones it sends: until the two agree, what it sees belongs to the slice it asked to leave.
  std::uint64_t starts_taken = 0;
};

using SharedEngineState = Shared<EngineState>;

// The state before the first Start: an empty ring 4096 pixels wide, the demonstration band's
// geometry, status "Fermo".
EngineState new_engine_state();

// Appends one row of exactly waterfall_width pixels, overwriting the oldest when the ring is
// full; a row of another width is not taken.
void push_row(WaterfallRing& ring, std::span<const std::uint8_t> row);

// The buffers of a ring and spectrum of width n, allocated before the lock is taken.
struct FreshRing {
  std::vector<std::uint8_t> pixels;
  std::vector<float> spectrum;
};
FreshRing fresh_ring(std::uint64_t width);

// The ring reset: empty rows of the fresh width, a spectrum of no data, no decoders. Swaps the
// buffers in, so the old ones leave with `fresh` and nothing allocates under the lock.
void reset_ring(EngineState& state, FreshRing& fresh);

// Unix seconds of the UTC date and time year, month, day, hour, minute[, second] on the
// proleptic Gregorian calendar, month and day not range-limited; nothing with fewer than five
// numbers or when any step would leave the 64-bit range.
std::optional<std::int64_t> civil_to_unix(std::span<const std::int64_t> numbers);

// "HH:MM:SS UTC" of the playback position: the start time of the file's first QTR entry plus
// the whole seconds played. Nothing without a usable QTR entry.
std::optional<std::string> playback_clock(const std::vector<InfoEntry>& info,
                                          std::uint64_t position, std::uint32_t sample_rate);

}  // namespace koral
