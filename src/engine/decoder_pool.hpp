// Receiver engine: signal detection and the pool of decoders. Every 5-ms detection line gives
// each running decoder one tick of its Morse decoder; every 100 ms the detector measures the
// band's floor, drops decoders whose carrier went quiet, lets keyed ones follow a drifting
// carrier and starts a decoder on every clear new peak.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/engine_params.hpp"
#include "morse/call_tracker.hpp"
#include "morse/morse_decoder.hpp"

namespace koral {

struct Pipeline;

// Times are detection lines of 5 ms, counted by the pipeline's line_count.
inline constexpr std::uint64_t DETECT_PERIOD_LINES = 20;
inline constexpr std::uint64_t RETAIN_LINES = 18000;  // 90 s without a mark
inline constexpr std::size_t SEGMENT_BINS = 64;
inline constexpr float PEAK_THRESHOLD_DB = 13.0f;  // above the segment floor
inline constexpr float DRIFT_MARGIN_DB = 3.0f;
inline constexpr std::uint64_t DRIFT_WINDOW_LINES = 20;  // after the last mark
inline constexpr std::uint64_t DECODER_SPACING_BINS = 3;
inline constexpr std::size_t TEXT_LIMIT = 600;       // entries of a decoder's text
inline constexpr std::size_t WORD_LIMIT = 64;        // characters of the word being received
inline constexpr std::uint64_t HISTORY_LINES = 200;  // 1 s that a new decoder hears first

// The idle marker of the decoded text.
inline constexpr char32_t IDLE_MARK = U'\u00BB';

struct TextEntry {
  char32_t ch;
  float snr_db;  // when the entry was added; 0 for the idle marker and its space

  bool operator==(const TextEntry&) const = default;
};

// A decoder's text, oldest first: a ring allocated once, so that a character never allocates.
class DecodedText {
 public:
  DecodedText() : ring_(TEXT_LIMIT) {}
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // i = 0 is the oldest entry.
  const TextEntry& operator[](std::size_t i) const { return ring_[(head_ + i) % TEXT_LIMIT]; }
  const TextEntry& back() const { return (*this)[size_ - 1]; }
  // Drops the oldest entry when TEXT_LIMIT are kept already.
  void push_back(TextEntry e);
  // Every entry, oldest first, appended to out.
  void append_to(std::vector<TextEntry>& out) const;

 private:
  std::vector<TextEntry> ring_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

struct Decoder {
  MorseDecoder morse;  // ticks in step with line_count
  CallTracker calls;
  DecodedText text{};
  std::string word{};  // UTF-8, the characters since the last word gap, at most WORD_LIMIT
  std::uint64_t id = 0;
  std::uint64_t bin = 0;  // detection bin of the carrier
  std::uint64_t last_char_line = 0;
  std::uint64_t created_line = 0;
};

// A decoder for a peak of level v (dB) at bin j, created on line `now`.
Decoder decoder_new(float level_db, std::uint64_t bin, std::uint64_t id, std::uint64_t now);

// Turns one Morse step's output codes into the decoder's text, word and words; `now` is the
// line they came on.
void take_codes(Decoder& d, std::span<const std::uint32_t> codes, std::uint64_t now,
                std::span<const std::string> watch_calls);

// The pool's work for one detection line of `bins` values, in order.
void process_detection_line(Pipeline& p, std::span<const float> line, const EngineParams& params);

// The pool's work for a detection line computed from digital silence, which carries no level:
// the clocks go on and every decoder hears a key-up tick, while the smoothed levels, the holds,
// the floors and the Morse level trackers stay as they were, and no decoder starts or moves.
void process_silent_line(Pipeline& p, const EngineParams& params);

// Floors, retention, drift tracking and new decoders; runs every DETECT_PERIOD_LINES lines.
void detect_signals(Pipeline& p, const EngineParams& params);

// Keeps, in order, the decoders that keyed within t lines and decoded a character within t/2,
// both counted from their creation at the latest.
void retain_decoders(std::vector<Decoder>& decoders, std::uint64_t now, std::uint64_t t);

}  // namespace koral
