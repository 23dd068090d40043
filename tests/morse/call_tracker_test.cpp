/*
 * Feeds words to a call tracker and checks which of them count as calls, how long a call is
 * remembered and how many words are kept. Each test starts from call_tracker_new, passes words
 * through add_word, then reads the tracker's two maps through remembered or the list from
 * call_candidates. Words are numbered from 1 in the order added, so an expected last_word is a
 * position in that order.
 */
#include "morse/call_tracker.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace koral {
namespace {

using Watch = std::vector<std::string>;

// Adds words 1 .. n: call at the listed numbers, a plain word elsewhere.
void add_words(CallTracker& t, uint64_t n, const std::string& call,
               std::initializer_list<uint64_t> at) {
  // n is the wanted total, not a number to add: the loop goes on from word_count, and adds nothing
  // if n is already reached.
  for (uint64_t i = t.word_count + 1; i <= n; ++i) {
    // TEST has no digit, so the filler moves the word number on without adding a call of its own.
    add_word(t, std::find(at.begin(), at.end(), i) != at.end() ? call : "TEST", {});
  }
}

struct Remembered {
  uint32_t count;
  uint64_t last_word;
  bool operator==(const Remembered&) const = default;
};

std::optional<Remembered> remembered(const CallTracker& t, const std::string& call) {
  // The two maps must hold the same calls, so every lookup checks that as well.
  EXPECT_EQ(t.counts.size(), t.last_word.size());
  const auto c = t.counts.find(call);
  const auto l = t.last_word.find(call);
  EXPECT_EQ(c == t.counts.end(), l == t.last_word.end());
  // A failed EXPECT does not stop the function, so both iterators are tested before either is
  // dereferenced.
  if (c == t.counts.end() || l == t.last_word.end()) return std::nullopt;
  return Remembered{c->second, l->second};
}

TEST(CallTracker, BlankWordsChangeNothing) {
  CallTracker t = call_tracker_new();
  // The last blank is a no-break space, which trimming ASCII whitespace alone would leave standing
  // as a word.
  for (const char* blank : {"", " ", "\t \n", "\u00a0"}) add_word(t, blank, {});
  EXPECT_EQ(t.word_count, 0u);
  EXPECT_TRUE(t.words.empty());
  add_word(t, "  QJ8WVN \n", {});
  EXPECT_EQ(t.words.back(), "QJ8WVN");
  EXPECT_EQ(remembered(t, "QJ8WVN"), (Remembered{1, 1}));
}

TEST(CallTracker, WhatCounts) {
  // Neither entry has the shape of a call sign, so only the watch list can get it counted.
  const Watch watch = {"QJ8WVNXY", "K?"};
  const struct {
    std::string_view word;
    std::optional<std::string> counted_as;
  } cases[] = {
      {"QJ8WVN", "QJ8WVN"},
      {"QJ8WVN?", "QJ8WVN"},  // the strays is_callsign ignores do not make a second call
      {",QJ8WVN.", "QJ8WVN"},
      {"QJ8WVN/P", "QJ8WVN/P"},
      {"CQ", std::nullopt},
      {"599", std::nullopt},
      {"QJ8WVNXY", "QJ8WVNXY"},  // five-letter suffix, but on the watch list
      {"qj8wvnxy", std::nullopt},
      {"QJ8WVNXY.", std::nullopt},  // a watch call matches byte for byte
      {"K?", "K?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    CallTracker t = call_tracker_new();
    add_word(t, c.word, watch);
    // The word is kept as it came, strays included, even where the counted call is trimmed.
    EXPECT_EQ(t.words, std::deque<std::string>{std::string(c.word)});
    const std::vector<TrackedCall> calls = call_candidates(t);
    if (c.counted_as) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].call, *c.counted_as);
      EXPECT_EQ(calls[0].count, 1u);
      EXPECT_EQ(calls[0].last_word, 1u);
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

TEST(CallTracker, TrimmedFormsCountTogether) {
  CallTracker t = call_tracker_new();
  for (const char* w : {"QJ8WVN", "DE", "QJ8WVN?", "QJ8WVN."}) add_word(t, w, {});
  EXPECT_EQ(remembered(t, "QJ8WVN"), (Remembered{3, 4}));
  EXPECT_EQ(call_candidates(t).size(), 1u);
}

TEST(CallTracker, KeepsTheLastSixtyWords) {
  CallTracker t = call_tracker_new();
  add_word(t, "QJ8WVN", {});
  // Words 2 to 61 push out word 1, yet the call heard there stays remembered: its count does not
  // depend on the kept words.
  for (int i = 2; i <= 61; ++i) add_word(t, std::string(1, 'W').append(std::to_string(i)), {});
  ASSERT_EQ(t.words.size(), 60u);
  EXPECT_EQ(t.words.front(), "W2");
  EXPECT_EQ(t.words.back(), "W61");
  EXPECT_EQ(remembered(t, "QJ8WVN"), (Remembered{1, 1}));
}

TEST(CallTracker, ForgetsACallMoreThan120WordsBack) {
  // The distance is word_count minus last_word: 121 - 1 = 120 is kept, 122 - 1 = 121 is forgotten.
  // Only the latest hearing matters, so after 220 words the count is still 2, though word 10 is
  // 210 back.
  const struct {
    const char* name;
    std::initializer_list<uint64_t> heard_at;
    uint64_t words;
    std::optional<Remembered> expected;
  } cases[] = {
      {"word 1, after 121 words", {1}, 121, Remembered{1, 1}},
      {"word 1, after 122 words", {1}, 122, std::nullopt},
      {"words 1 and 122", {1, 122}, 122, Remembered{2, 122}},
      {"words 10 and 100, after 220 words", {10, 100}, 220, Remembered{2, 100}},
      {"words 10 and 100, after 221 words", {10, 100}, 221, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallTracker t = call_tracker_new();
    add_words(t, c.words, "QJ8WVN", c.heard_at);
    EXPECT_EQ(t.word_count, c.words);
    EXPECT_EQ(remembered(t, "QJ8WVN"), c.expected);
  }
}

TEST(CallTracker, CandidatesOfEveryRememberedCall) {
  CallTracker t = call_tracker_new();
  for (const char* w : {"AB1CD", "EF2GH", "AB1CD", "CQ", "IJ3KL"}) add_word(t, w, {});
  std::vector<TrackedCall> calls = call_candidates(t);
  // Sorted by call so that the checks do not depend on the order of the candidates.
  std::sort(calls.begin(), calls.end(),
            [](const TrackedCall& a, const TrackedCall& b) { return a.call < b.call; });
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].call, "AB1CD");
  EXPECT_EQ(calls[0].count, 2u);
  EXPECT_EQ(calls[0].last_word, 3u);
  EXPECT_EQ(calls[1].call, "EF2GH");
  EXPECT_EQ(calls[1].last_word, 2u);
  EXPECT_EQ(calls[2].call, "IJ3KL");
  // CQ is no call but still takes number 4, which puts IJ3KL at 5.
  EXPECT_EQ(calls[2].last_word, 5u);
}

}  // namespace
}  // namespace koral
