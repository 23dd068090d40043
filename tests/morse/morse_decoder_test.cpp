#include "morse/morse_decoder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "morse/keying.hpp"

namespace koral {
namespace {

using test::as_text;
using test::crisp_runs;
using test::Emission;
using test::key_levels;
using test::Keying;
using test::KeyRun;
using test::morse_script;
using test::run_decoder;

constexpr std::string_view SENTENCE = "PARIS PARIS CQ DE QJ8WVN K";
constexpr float L = -60.0f;
constexpr uint64_t T0 = 5000;

std::vector<float> concat(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<float> steady(std::size_t ticks, float level) {
  return std::vector<float>(ticks, level);
}

// The text after the first word gap.
std::string from_second_word(const std::string& text) { return text.substr(text.find(' ') + 1); }

struct SentenceCase {
  const char* name;
  Keying keying;
  bool from_second_word;
  float wpm;
};

TEST(MorseDecoder, DecodesAKeyedSentence) {
  const SentenceCase cases[] = {
      {"dit 12", {.dit = 12}, false, 20.0f},
      {"dit 20", {.dit = 20}, false, 12.0f},
      {"dit 10, marks 3 long", {.dit = 10, .lengthen = 3}, true, 24.0f},
  };
  for (const SentenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    MorseDecoder d(c.keying.mark_db, T0);
    const std::string text =
        as_text(run_decoder(d, key_levels(morse_script(SENTENCE), c.keying, 70)));
    const std::string expected = std::string(SENTENCE) + " |";
    EXPECT_EQ(c.from_second_word ? from_second_word(text) : text,
              c.from_second_word ? from_second_word(expected) : expected);
    EXPECT_NEAR(speed_wpm(d), c.wpm, 0.5f);
    EXPECT_NEAR(d.bias, static_cast<float>(c.keying.lengthen), 0.5f);
  }
}

// One mark followed by silence: the character, the word gap and the idle gap come 25, 61 and
// 721 ticks after the mark's last key-down tick, on the 25th, 61st and 721st tick of the space.
struct OneMarkCase {
  const char* name;
  std::vector<float> levels;
  uint64_t mark_end;       // the mark's last key-down tick, in ticks after the start
  uint64_t last_key_down;  // the same for any key-down run
  char32_t character;
};

TEST(MorseDecoder, OneMarkThenSilence) {
  const OneMarkCase cases[] = {
      {"12-tick mark", concat({steady(12, L), steady(2000, L - 30)}), 12, 12, U'E'},
      // A key-down run too short for a mark adds no element, and the space goes on through it.
      {"mark, then a spike",
       concat({steady(12, L), steady(10, L - 30), steady(2, L), steady(2000, L - 30)}), 12, 24,
       U'E'},
  };
  for (const OneMarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    MorseDecoder d(L, T0);
    const std::vector<Emission> out = run_decoder(d, c.levels);
    EXPECT_EQ(d.last_mark_tick, T0 + c.last_key_down);
    const uint64_t end = T0 + c.mark_end;
    EXPECT_EQ(out, (std::vector<Emission>{
                       {c.character, end + 25}, {WORD_GAP, end + 61}, {IDLE_GAP, end + 721}}));
    EXPECT_EQ(d.marks.size(), 1u);
    EXPECT_FALSE(d.key_down);
  }
}

// No element is longer than a dah at the slowest speed with the heaviest lengthening (152
// ticks): a longer mark, such as a carrier that was never keyed, is no character.
TEST(MorseDecoder, AMarkLongerThanAnyElementIsNoCharacter) {
  const struct {
    const char* name;
    std::vector<float> levels;
    std::string_view text;
  } cases[] = {
      {"a dah of 152 ticks", crisp_runs({{152, 2000}}, L, L - 30), "T |"},
      {"a mark of 161 ticks", crisp_runs({{161, 2000}}, L, L - 30), ""},
      // The noise estimate climbs 0.03 dB a tick until the span falls to 7 dB: 266 ticks.
      {"a steady carrier", steady(2000, L), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MorseDecoder d(L, T0);
    EXPECT_EQ(as_text(run_decoder(d, c.levels)), c.text);
    EXPECT_FALSE(d.key_down);
  }
}

// Noise spikes (key-down runs under 0.4 dit) inside a space: the space goes on through them, so
// the gaps come as without the spikes, late only by the ticks of a spike they fell on.
struct SpikeCase {
  const char* name;
  std::vector<KeyRun> runs;
  std::vector<KeyRun> clean;  // the same keying without the spikes
  uint64_t delay;             // of the gap that fell on a spike, in ticks
};

TEST(MorseDecoder, ASpikeInAGapCountsAsPartOfTheSpace) {
  const SpikeCase cases[] = {
      {"one tick in a word gap", {{12, 40}, {1, 43}, {12, 100}}, {{12, 84}, {12, 100}}, 0},
      {"two ticks in a character gap", {{12, 15}, {2, 19}, {12, 100}}, {{12, 36}, {12, 100}}, 0},
      {"two spikes in a word gap",
       {{36, 20}, {3, 20}, {4, 37}, {12, 100}},
       {{36, 84}, {12, 100}},
       0},
      {"a spike that spans the character gap's tick",
       {{12, 23}, {2, 13}, {12, 100}},
       {{12, 38}, {12, 100}},
       1},
      {"a spike that spans the word gap's tick",
       {{12, 58}, {4, 22}, {12, 100}},
       {{12, 84}, {12, 100}},
       2},
  };
  for (const SpikeCase& c : cases) {
    SCOPED_TRACE(c.name);
    MorseDecoder spiky(L, 0);
    MorseDecoder clean(L, 0);
    const std::vector<Emission> out = run_decoder(spiky, crisp_runs(c.runs, L, L - 30));
    const std::vector<Emission> expected = run_decoder(clean, crisp_runs(c.clean, L, L - 30));
    EXPECT_EQ(as_text(out), as_text(expected));
    ASSERT_EQ(out.size(), expected.size());
    uint64_t delays = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_GE(out[i].tick, expected[i].tick) << i;
      delays += out[i].tick - expected[i].tick;
    }
    EXPECT_EQ(delays, c.delay);
    EXPECT_EQ(spiky.marks.size(), clean.marks.size());
    EXPECT_EQ(spiky.dit, clean.dit);
  }
}

// Ticks of digital silence in place of some of a keying's ticks: nothing is heard, so they count
// as key-up ticks, on time, while the level trackers stay as they were.
struct SilenceCase {
  const char* name;
  std::vector<KeyRun> runs;
  std::size_t from, to;       // the ticks of the keying that are silent instead
  std::vector<KeyRun> clean;  // the keying heard the same
};

TEST(MorseDecoder, SilentTicksAreKeyUpTicksThatMoveNoLevel) {
  const SilenceCase cases[] = {
      {"in a word gap", {{12, 84}, {12, 100}}, 30, 90, {{12, 84}, {12, 100}}},
      {"over the character gap's tick", {{12, 36}, {12, 100}}, 20, 40, {{12, 36}, {12, 100}}},
      {"over the word gap's tick", {{36, 84}, {12, 100}}, 80, 110, {{36, 84}, {12, 100}}},
      // The dah is cut in two dits by 12 ticks of silence.
      {"in a dah", {{36, 100}}, 12, 24, {{12, 12}, {12, 100}}},
  };
  for (const SilenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> levels = crisp_runs(c.runs, L, L - 30);
    MorseDecoder d(L, 0);
    std::vector<Emission> out;
    std::vector<uint32_t> codes;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const MorseDecoder before = d;
      codes.clear();
      if (i >= c.from && i < c.to) {
        morse_step_silent(d, codes);
        ASSERT_EQ(d.level, before.level);
        ASSERT_EQ(d.peak, before.peak);
        ASSERT_EQ(d.noise, before.noise);
        ASSERT_FALSE(d.key_down);
      } else {
        morse_step(d, levels[i], codes);
      }
      for (uint32_t code : codes) out.push_back({code, d.tick});
    }
    MorseDecoder clean(L, 0);
    const std::vector<Emission> expected = run_decoder(clean, crisp_runs(c.clean, L, L - 30));
    EXPECT_EQ(as_text(out), as_text(expected));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(d.tick, levels.size());
  }
}

TEST(MorseDecoder, SteadyCarrierSettlesWithTheKeyUp) {
  MorseDecoder d(L, 0);
  run_decoder(d, steady(2000, L));
  const std::vector<Emission> later = run_decoder(d, steady(20000, L));
  EXPECT_TRUE(later.empty());
  EXPECT_FALSE(d.key_down);
  EXPECT_NEAR(d.noise, L, 0.05f);
  EXPECT_FLOAT_EQ(d.peak, d.noise + 1.0f);
}

// The levels of a detection bin that holds noise alone: the power of each line is exponentially
// distributed around its mean.
std::vector<float> noise_levels(std::size_t ticks, float mean_db, unsigned seed) {
  std::mt19937 rng(seed);
  std::exponential_distribution<float> power(1.0f);
  std::vector<float> levels(ticks);
  for (float& x : levels) x = mean_db + 10.0f * std::log10(power(rng));
  return levels;
}

// Once a station stops, its peak falls towards the noise, and the noise's swells clear the key's
// midpoint more and more often; none of them may pass for a character.
TEST(MorseDecoder, NoiseAfterTheLastCharacterMakesNoCharacter) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<float> after = noise_levels(2000, L - 25.0f, seed);  // 10 s
    MorseDecoder d(L, 0);
    const std::vector<float> levels =
        concat({key_levels(morse_script(SENTENCE), {.space_db = L - 25.0f}), after});
    EXPECT_EQ(as_text(run_decoder(d, levels)), std::string(SENTENCE) + " |");
  }
}

// A mark far below the station's recent marks is noise, even once the peak has fallen so far that
// the key goes down for it; a mark near their level is an element.
TEST(MorseDecoder, AMarkMustStandNearTheStationsRecentMarks) {
  const struct {
    float below_db;  // the mark's level under the station's marks
    std::string_view heard;
  } cases[] = {{5.0f, "E"}, {15.0f, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.below_db);
    MorseDecoder d(L, 0);
    // PARIS, then 6 s of space: the peak falls 12 dB, so the key's midpoint lies 19 dB under
    // the marks, while a mark must reach 9 dB under them.
    run_decoder(d, key_levels(morse_script("PARIS"), {.space_db = L - 30.0f}, 100));
    ASSERT_NEAR(d.peak, L - 12.0f, 0.5f);
    const std::vector<Emission> out =
        run_decoder(d, crisp_runs({{12, 100}}, L - c.below_db, L - 30));
    std::string text;
    for (const Emission& e : out) {
      if (e.code < WORD_GAP) text += static_cast<char>(e.code);
    }
    EXPECT_EQ(text, c.heard);
  }
}

TEST(MorseDecoder, QuietNoiseEmitsNothing) {
  std::mt19937 rng(1);
  std::normal_distribution<float> noise(L - 20.0f, 1.0f);
  std::vector<float> levels(12000);  // one minute
  for (float& x : levels) x = noise(rng);
  MorseDecoder d(L, 0);
  EXPECT_TRUE(run_decoder(d, levels).empty());
  EXPECT_FALSE(d.heard);
}

TEST(MorseDecoder, CharacterOfTheElements) {
  const struct {
    std::string_view script;
    char32_t expected;
  } cases[] = {
      {".-", U'A'},
      {"..--..", U'?'},
      {".-.-.-", U'.'},
      {"-....-", U'-'},
      {"..--", U'*'},       // in no row of the table
      {".......", U'*'},    // seven elements: longer than every pattern
      {"........", U'*'},   // eight
      {".........", U'*'},  // nine
      {std::string_view("-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-"), U'*'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    MorseDecoder d(L, 0);
    const std::vector<Emission> out = run_decoder(d, key_levels(c.script, {}, 10));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].code, static_cast<uint32_t>(c.expected));
    EXPECT_EQ(out[1].code, WORD_GAP);
  }
}

// Exact key runs, so that every mark length and every estimate can be worked out by hand.
struct RunsCase {
  const char* name;
  std::vector<KeyRun> runs;
  std::string text;
  std::size_t marks;
  float dit;
  float bias;
};

TEST(MorseDecoder, KeyRunsGiveElementsAndTiming) {
  const RunsCase cases[] = {
      // A dropout under 0.3 dit (3.6 ticks) joins both halves and the gap: 16 + 3 + 16 ticks.
      {"dropout of 3 ticks in a dah", {{16, 3}, {16, 100}}, "T ", 2, 12.0f, 0.0f},
      {"gap of 4 ticks between dits", {{16, 4}, {16, 100}}, "I ", 2, 12.0f, 0.0f},
      // The spike is rejected and forgets the mark before it, so no join follows.
      {"dit, spike, dit", {{12, 5}, {1, 2}, {12, 100}}, "I ", 2, 12.0f, 0.0f},
      // Marks 10, 30, 14, 24 sort to 10 14 | 24 30: dit median 14, dah median 30, so the dit
      // becomes 12 + (8 - 12) / 2 and the bias (14 - 10) / 2; the last mark is judged with
      // the new figures (24 > 2 * 10 + 2, a dah).
      {"split of dits and dahs",
       {{10, 40}, {30, 40}, {14, 40}, {24, 100}},
       "ETET ",
       4,
       10.0f,
       2.0f},
      {"three marks change nothing", {{10, 40}, {30, 40}, {14, 100}}, "ETE ", 3, 12.0f, 0.0f},
      // 10 20 | 40 40: of the divisions, this one sets the groups' log means furthest apart
      // for their sizes: a 20, b 40, so the dit becomes 12 + (10 - 12) / 2 and the bias half
      // of 20 - 11 limited to 0.8 dit.
      {"the division that sets the groups furthest apart",
       {{10, 40}, {20, 40}, {40, 40}, {40, 100}},
       "EETT ",
       4,
       11.0f,
       4.4f},
      // 30 30 | 50 50: dit 13.5, target 30 - 13.5 limited to 0.8 dit; a fifth mark of 30
      // gives dit 14.25 and bias 8.4, so it is a dit, and a space of 24 (32.4 with the bias)
      // ends its character; a sixth gives 14.625 and 10.05, and a mark of 8 falls under
      // 0.4 dit + bias.
      {"lengthening limited to 0.8 dit",
       {{30, 40}, {50, 40}, {30, 40}, {50, 40}, {30, 24}, {30, 40}, {8, 100}},
       "TTTTEE ",
       6,
       14.625f,
       10.05f},
      {"five equal dahs change nothing", std::vector<KeyRun>(5, {30, 40}), "TTTTT", 5, 12.0f, 0.0f},
      // No split: a median of 30 above 2 dits is a dah, so the dit moves 20 % towards 10.
      {"six equal dahs", std::vector<KeyRun>(6, {30, 40}), "TTTTTT", 6, 11.6f, 0.0f},
      {"six equal dits", std::vector<KeyRun>(6, {14, 40}), "EEEEEE", 6, 12.4f, 0.0f},
  };
  for (const RunsCase& c : cases) {
    SCOPED_TRACE(c.name);
    MorseDecoder d(L, 0);
    const std::string text = as_text(run_decoder(d, crisp_runs(c.runs, L, L - 30)));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(d.marks.size(), c.marks);
    EXPECT_FLOAT_EQ(d.dit, c.dit);
    EXPECT_FLOAT_EQ(d.bias, c.bias);
  }
  MorseDecoder joined(L, 0);
  run_decoder(joined, crisp_runs({{16, 3}, {16, 100}}, L, L - 30));
  EXPECT_EQ(joined.marks[0], 16u);
  EXPECT_EQ(joined.marks[1], 35u);
}

// Noise on weak keying stretches a dit part of the way to a dah, or runs the two dahs of an M
// together through the space between them. Sent between clean A's (dits of 13 ticks, dahs of
// 37: marks 1 tick long), neither may move the estimate from a dit of 12 and a bias of 1.
TEST(MorseDecoder, StrayMarksLeaveTheSpeed) {
  const std::vector<KeyRun> a = {{13, 11}, {37, 35}};
  const struct {
    const char* name;
    std::vector<KeyRun> strays;
    std::string_view heard;
  } cases[] = {
      // The stretched dit narrows the step to the dahs to 1.85; the M steps 2.3 above them.
      {"a stretched dit and an M run together", {{20, 35}, {86, 35}}, "ET"},
      // 13, 19, 24, 37: no step between neighbours reaches 1.6, and the stretched dits stand
      // in the middle of the sorted marks.
      {"two stretched dits", {{19, 35}, {24, 35}}, "EE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<KeyRun> runs;
    for (int i = 0; i < 8; ++i) runs.insert(runs.end(), a.begin(), a.end());
    runs.insert(runs.end(), c.strays.begin(), c.strays.end());
    for (int i = 0; i < 8; ++i) runs.insert(runs.end(), a.begin(), a.end());
    MorseDecoder d(L, 0);
    const std::string text = as_text(run_decoder(d, crisp_runs(runs, L, L - 30, 100)));
    EXPECT_EQ(text, "AAAAAAAA" + std::string(c.heard) + "AAAAAAAA ");
    EXPECT_NEAR(d.dit, 12.0f, 0.1f);
    EXPECT_NEAR(d.bias, 1.0f, 0.1f);
  }
}

// Fast keying whose marks read 2 ticks long (dits of 6 ticks at 40 WPM): its one-dit spaces read
// 4 ticks, and noise that holds the key down through most of one leaves a single tick. Such a
// space, with the lengthening it lost, is no dropout inside a mark: the R stays an R.
TEST(MorseDecoder, AShortSpaceOfLengthenedKeyingIsNoDropout) {
  const std::vector<KeyRun> r = {{8, 4}, {20, 4}, {8, 16}};
  std::vector<KeyRun> runs;
  for (int i = 0; i < 10; ++i) runs.insert(runs.end(), r.begin(), r.end());
  runs.back().space = 60;  // a word gap, once the speed is known
  runs.insert(runs.end(), {{8, 1}, {20, 4}, {8, 16}});
  MorseDecoder d(L, 0);
  const std::string text = as_text(run_decoder(d, crisp_runs(runs, L, L - 30, 60)));
  ASSERT_NEAR(d.dit, 6.0f, 0.2f);
  ASSERT_NEAR(d.bias, 2.0f, 0.2f);
  EXPECT_EQ(text.substr(text.rfind(' ', text.size() - 2)), " R ");
}

// The key holds within 8 % of the span around the midpoint between noise and peak.
TEST(MorseDecoder, HysteresisOfEightPercentOfTheSpan) {
  const struct {
    bool key_down;
    float fraction;  // the level's place between noise (0) and peak (1)
    bool expected;
  } cases[] = {
      {true, 0.425f, true}, {true, 0.415f, false}, {false, 0.575f, false}, {false, 0.585f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key_down << " " << c.fraction);
    MorseDecoder d(L, 0);
    // A span of about 30 dB, ending with the key as wanted.
    run_decoder(d, crisp_runs({{12, 40}}, L, L - 30, 0));
    if (c.key_down) run_decoder(d, crisp_runs({{20, 0}}, L, L - 30, 0));
    ASSERT_EQ(d.key_down, c.key_down);
    ASSERT_NEAR(d.peak - d.noise, 30.0f, 1.0f);
    // The smoothed level lands exactly on the wanted place.
    const float target = d.noise + c.fraction * (d.peak - d.noise);
    std::vector<uint32_t> codes;
    morse_step(d, 2.0f * target - d.level, codes);
    EXPECT_EQ(d.key_down, c.expected);
  }
}

TEST(MorseDecoder, PeakFallsTwoDbASecondInSilence) {
  MorseDecoder d(L, 0);
  run_decoder(d, crisp_runs({{12, 1000}}, L, L - 30));
  EXPECT_NEAR(d.peak, L - 10.0f, 0.1f);
  EXPECT_NEAR(snr_db(d), 20.0f, 0.1f);
}

TEST(MorseDecoder, OnlyDahsTakeTheDitAsAThirdOfTheirLength) {
  MorseDecoder d(L, 0);
  const std::string text =
      as_text(run_decoder(d, key_levels(morse_script("TTTTTTTTTTTTTTTTTTTT"), {.dit = 15}, 10)));
  EXPECT_EQ(text, "TTTTTTTTTTTTTTTTTTTT ");
  EXPECT_NEAR(d.dit, 15.0f, 0.5f);
}

TEST(MorseDecoder, DitStaysWithinItsRange) {
  const struct {
    const char* name;
    std::vector<uint32_t> dits;  // a station keying PARIS at each of these dit lengths in turn
    float expected;
  } cases[] = {
      {"speeding up to 3-tick dits", {8, 5, 3, 3}, 4.0f},
      {"slowing down to 50-tick dits", {30, 50}, 40.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MorseDecoder d(L, 0);
    std::vector<uint32_t> codes;
    for (uint32_t dit : c.dits) {
      const Keying k{.dit = dit, .mark_db = L, .space_db = L - 90, .crisp = true};
      for (float x : key_levels(morse_script("PARIS PARIS"), k, 10)) {
        morse_step(d, x, codes);
        ASSERT_GE(d.dit, 4.0f);
        ASSERT_LE(d.dit, 40.0f);
      }
    }
    EXPECT_EQ(d.dit, c.expected);
  }
}

TEST(MorseDecoder, DitStaysWithinItsRangeForAnyKeying) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> log_ticks(0.0f, 7.0f);  // 1 tick to 5 s
  MorseDecoder d(L, 0);
  std::vector<uint32_t> codes;
  for (int run = 0; run < 4000; ++run) {
    const auto ticks = static_cast<uint32_t>(std::exp(log_ticks(rng)));
    const float x = run % 2 == 0 ? L : L - 90;
    for (uint32_t t = 0; t < ticks; ++t) {
      codes.clear();
      morse_step(d, x, codes);
      ASSERT_GE(d.dit, 4.0f);
      ASSERT_LE(d.dit, 40.0f);
    }
  }
}

// A float recording can carry NaN or infinite samples; they must not wedge the decoder.
TEST(MorseDecoder, BrokenLevelsDoNotWedgeTheDecoder) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  const float broken[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f};
  const Keying k{.dit = 12};
  for (float bad : broken) {
    SCOPED_TRACE(bad);
    // A burst in the middle of the first word and scattered single ticks all through.
    std::vector<float> levels = key_levels(morse_script(SENTENCE), k, 70);
    std::fill_n(levels.begin() + 200, 30, bad);
    for (std::size_t i = 1000; i < levels.size(); i += 97) levels[i] = bad;
    MorseDecoder d(k.mark_db, 0);
    const std::string text = as_text(run_decoder(d, levels));
    EXPECT_EQ(from_second_word(text), from_second_word(std::string(SENTENCE) + " |"));
    EXPECT_TRUE(std::isfinite(d.level) && std::isfinite(d.peak) && std::isfinite(d.noise));
  }
  for (float bad : broken) {
    SCOPED_TRACE(bad);
    MorseDecoder d(bad, 0);
    const std::string text = as_text(run_decoder(d, key_levels(morse_script(SENTENCE), k, 70)));
    EXPECT_EQ(from_second_word(text), from_second_word(std::string(SENTENCE) + " |"));
  }
}

TEST(MarkHistory, KeepsTheLastMarksInOrderAndSorted) {
  MarkHistory h;
  std::vector<uint32_t> pushed;
  std::mt19937 rng(5);
  std::uniform_int_distribution<uint32_t> length(1, 40);
  for (int i = 0; i < 100; ++i) {
    const uint32_t m = length(rng);
    h.push(m);
    pushed.push_back(m);
    const std::size_t kept = std::min<std::size_t>(pushed.size(), MAX_MARKS);
    ASSERT_EQ(h.size(), kept);
    std::vector<float> expected;
    for (std::size_t j = 0; j < kept; ++j) {
      const uint32_t want = pushed[pushed.size() - kept + j];
      ASSERT_EQ(h[j], want);
      expected.push_back(static_cast<float>(want));
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), h.sorted().begin(), h.sorted().end()));
  }
}

}  // namespace
}  // namespace koral
