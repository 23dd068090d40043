// Morse module: the decoder that turns one carrier's level, sampled once per 5-ms detection
// line, into characters, word gaps and idle gaps, adapting to level, noise, speed and keying
// weight by itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace koral {

// Output codes above the Unicode range; anything below is a decoded character.
inline constexpr uint32_t WORD_GAP = 0x110000;  // the space grew past 5 dits
inline constexpr uint32_t IDLE_GAP = 0x110001;  // the space grew past 60 dits

inline constexpr std::size_t MAX_MARKS = 24;

// The lengths of the last accepted marks, oldest first, together with the same values in
// ascending order and their natural logarithms in the same order. Fixed storage, so that a mark
// end never allocates and the speed estimate needs no sort or logarithm of its own.
class MarkHistory {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // i = 0 is the oldest mark.
  uint32_t operator[](std::size_t i) const { return ring_[(head_ + i) % MAX_MARKS]; }
  // Drops the oldest mark when MAX_MARKS are kept already.
  void push(uint32_t ticks);
  std::span<const float> sorted() const { return {sorted_.data(), size_}; }
  std::span<const float> sorted_logs() const { return {logs_.data(), size_}; }

 private:
  std::array<uint32_t, MAX_MARKS> ring_{};
  // One lane more than marks, and +infinity in every lane not in use.
  std::array<float, MAX_MARKS + 1> sorted_ = [] {
    std::array<float, MAX_MARKS + 1> lanes{};
    lanes.fill(std::numeric_limits<float>::infinity());
    return lanes;
  }();
  std::array<float, MAX_MARKS + 1> logs_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

// Ticks are detection lines of 5 ms; levels are dB.
struct MorseDecoder {
  // A decoder for a carrier first measured at level_db, whose tick count starts at start_tick.
  MorseDecoder(float level_db, uint64_t start_tick);

  uint64_t tick;
  uint64_t last_mark_tick;  // tick of the last step with the key down
  float peak;
  float noise;
  float level;  // smoothed input level
  uint32_t mark_ticks = 0;
  uint32_t space_ticks = 0;
  float dit = 12.0f;       // ticks, within 4..40
  float bias = 0.0f;       // ticks by which marks read long and spaces short
  uint32_t prev_mark = 0;  // length of the last accepted mark; 0 after a rejected one
  bool key_down = false;
  // Nothing is pending at creation, so a new decoder stays silent until its first mark.
  bool char_done = true;
  bool word_done = true;
  bool idle_done = true;
  bool heard = false;  // the key was down at least once
  // The space plus bias beyond which the first pending gap falls (infinite when none is
  // pending), kept so that a tick needs no test of the flags.
  float gap_due_at = std::numeric_limits<float>::infinity();
  // The space that the current key-down run interrupted: a run rejected as a noise spike gives
  // it back, with the spike's own ticks, so that one noisy line cannot shorten a gap.
  uint32_t interrupted_space = 0;
  // The smoothed levels of the mark in progress, summed over its key-down ticks, and the same
  // for the last accepted mark (a dropout joins the two).
  float mark_sum = 0.0f;
  uint32_t mark_down = 0;
  float prev_sum = 0.0f;
  uint32_t prev_down = 0;
  // The level of the station's recent marks: the mean level of each accepted mark, averaged.
  float mark_level;
  // Read only when a mark or a character ends, so kept behind the fields of every tick.
  std::string symbol;  // "." and "-" of the character being received
  MarkHistory marks;
};

// One tick with level x (dB) of the decoder's bin. Appends the tick's output codes to codes,
// which the caller empties beforehand.
void morse_step(MorseDecoder& d, float x, std::vector<uint32_t>& codes);

// One tick of a line that carries no level (digital silence): nothing is heard, so the tick is
// a key-up one (a running mark ends, a space goes on, gaps are judged as usual), while the level
// trackers stay where they were.
void morse_step_silent(MorseDecoder& d, std::vector<uint32_t>& codes);

// Signal to noise in dB.
inline float snr_db(const MorseDecoder& d) { return d.peak - d.noise; }

// Keying speed in words per minute (PARIS timing, 50 dits a word).
inline float speed_wpm(const MorseDecoder& d) { return 1.2f / (d.dit * 0.005f); }

}  // namespace koral
