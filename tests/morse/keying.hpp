// Level sequences of a keyed carrier, one value a detection line, for feeding Morse decoders.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "morse/morse_decoder.hpp"
#include "morse/morse_table.hpp"

namespace koral::test {

struct Keying {
  uint32_t dit = 12;      // ticks
  uint32_t lengthen = 0;  // ticks added to every mark and taken from every space
  float mark_db = -60.0f;
  float space_db = -90.0f;
  // Levels chosen so that the decoder's smoothed level is the square wave itself, which makes
  // every key-down and key-up run exactly as long as keyed.
  bool crisp = false;
};

// Turns the wanted smoothed levels into the input levels that give them, for a decoder whose
// smoothed level starts at start_db.
inline void make_crisp(std::vector<float>& levels, float start_db) {
  float previous = start_db;
  for (float& x : levels) {
    const float target = x;
    x = 2.0f * target - previous;
    previous = target;
  }
}

// Key-down and key-up runs in ticks, crisp, followed by trailing ticks of space.
struct KeyRun {
  uint32_t mark;
  uint32_t space;
};
inline std::vector<float> crisp_runs(const std::vector<KeyRun>& runs, float mark_db, float space_db,
                                     uint32_t trailing = 0) {
  std::vector<float> levels;
  for (const KeyRun& r : runs) {
    levels.insert(levels.end(), r.mark, mark_db);
    levels.insert(levels.end(), r.space, space_db);
  }
  levels.insert(levels.end(), trailing, space_db);
  make_crisp(levels, mark_db);
  return levels;
}

// The elements of text: "." and "-", " " between characters, "/" between words.
inline std::string morse_script(std::string_view text) {
  std::string script;
  bool word_start = true;
  for (char c : text) {
    if (c == ' ') {
      script += '/';
      word_start = true;
      continue;
    }
    if (!word_start) script += ' ';
    if (const auto pattern = morse_pattern(static_cast<char32_t>(c))) script += *pattern;
    word_start = false;
  }
  return script;
}

// The levels of a script, followed by trailing_dits of space.
inline std::vector<float> key_levels(std::string_view script, const Keying& k,
                                     uint32_t trailing_dits = 0) {
  std::vector<float> levels;
  auto run = std::back_inserter(levels);
  auto space = [&](uint32_t dits) { std::fill_n(run, dits * k.dit - k.lengthen, k.space_db); };
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c == '.' || c == '-') {
      if (i > 0 && (script[i - 1] == '.' || script[i - 1] == '-')) space(1);
      std::fill_n(run, (c == '.' ? 1 : 3) * k.dit + k.lengthen, k.mark_db);
    } else {
      space(c == ' ' ? 3 : 7);
    }
  }
  std::fill_n(run, trailing_dits * k.dit, k.space_db);
  if (k.crisp) make_crisp(levels, k.mark_db);
  return levels;
}

// One decoder output code and the tick it came on.
struct Emission {
  uint32_t code;
  uint64_t tick;
  bool operator==(const Emission&) const = default;
};

inline std::vector<Emission> run_decoder(MorseDecoder& d, const std::vector<float>& levels) {
  std::vector<Emission> out;
  std::vector<uint32_t> codes;
  for (float x : levels) {
    codes.clear();
    morse_step(d, x, codes);
    for (uint32_t c : codes) out.push_back({c, d.tick});
  }
  return out;
}

// The output as text: characters as they are, " " for a word gap, "|" for an idle gap.
inline std::string as_text(const std::vector<Emission>& out) {
  std::string text;
  for (const Emission& e : out) {
    text += e.code == WORD_GAP ? ' ' : e.code == IDLE_GAP ? '|' : static_cast<char>(e.code);
  }
  return text;
}

}  // namespace koral::test
