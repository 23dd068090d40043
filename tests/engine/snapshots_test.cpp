/*
 * Checks how the state of the Morse decoders is turned into the lists that are published. Words
 * and signal levels are put into decoders of a Pipeline; a snapshot is taken of each, duplicate
 * calls are resolved between snapshots, and the remaining verified calls update a map kept from
 * one publication to the next. The early tests take these steps one at a time, and the Publish
 * tests run them together, where the order matters: duplicates must be gone before the map is
 * updated. Time within a pipeline is counted in lines, 200 to the second, while the call map uses
 * Unix seconds.
 */
#include "engine/snapshots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pipeline.hpp"
#include "platform/utc.hpp"

namespace koral {
namespace {

constexpr double FS = 96000;
constexpr double CENTRE = 7030000.0;
// At 200 lines per second this is 500 s of running time, enough to place a decoder's last mark
// well in the past.
constexpr std::uint64_t NOW_LINE = 100000;
// 2024-03-05 12:34:00 UTC.
constexpr std::int64_t T0 = 1709642040;

constexpr auto case_name = [](const auto& test_info) { return std::string(test_info.param.name); };

// Splits on runs of white space; an empty string gives no words at all, which the cases without
// flags rely on.
std::vector<std::string> split(const std::string& words) {
  std::istringstream in(words);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// `filler` copies of a word that is no call, report or calling word.
std::string tu(int filler) {
  std::string out;
  for (int i = 0; i < filler; ++i) out += " TU";
  return out;
}

// A pipeline at the line NOW_LINE.
Pipeline band() {
  Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
  p.line_count = NOW_LINE;
  return p;
}

// A decoder at `bin` that heard `words` and keyed last `lines_ago` lines back.
Decoder& add_decoder(Pipeline& p, std::uint64_t bin, const std::string& words,
                     std::uint64_t lines_ago = 0) {
  // Ids are handed out in the order of adding, which lets a test recognise a decoder after
  // sorting.
  Decoder d = decoder_new(-80.0f, bin, p.next_id++, 0);
  for (const std::string& w : split(words)) add_word(d.calls, w, {});
  // The subtraction is unsigned, so lines_ago must not exceed the line count; NOW_LINE itself
  // gives tick 0.
  d.morse.last_mark_tick = p.line_count - lines_ago;
  p.decoders.push_back(std::move(d));
  return p.decoders.back();
}

// One list of heard words, oldest first, with everything the snapshot should derive from it. An
// empty report means that none is recent enough.
struct WordsCase {
  const char* name;
  std::string words;
  std::vector<CallCandidate> candidates;
  std::string flags;  // those of "verified cq de qrl" that hold
  std::optional<std::string> report;
};

// The cases pin the look-back limits by padding with filler words. CQ followed by 15 fillers is
// the 16th word back and still counts; with 16 fillers it does not. Reports and QRL reach 12 words
// back in the same way. A best call heard twice is verified, heard once it is not, and DE counts
// only when it introduces the best call.
class SnapshotWords : public testing::TestWithParam<WordsCase> {};

TEST_P(SnapshotWords, GiveCandidatesBestCallAndFlags) {
  const WordsCase& c = GetParam();
  Pipeline p = band();
  const Decoder& d = add_decoder(p, 700, c.words);
  const DecoderSnapshot s = snapshot_decoder(p, d);
  EXPECT_EQ(s.candidates, c.candidates);
  // The best call must be the head of the candidate list, or absent when the list is empty.
  if (c.candidates.empty()) {
    EXPECT_EQ(s.best_call, std::nullopt);
  } else {
    EXPECT_EQ(s.best_call, c.candidates.front().call);
  }
  const std::vector<std::string> flags = split(c.flags);
  auto has = [&](const char* flag) {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
  };
  EXPECT_EQ(s.verified, has("verified"));
  EXPECT_EQ(s.cq, has("cq"));
  EXPECT_EQ(s.de, has("de"));
  EXPECT_EQ(s.qrl, has("qrl"));
  EXPECT_EQ(s.report, c.report);
}

const std::optional<std::string> NONE;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Words, SnapshotWords,
    testing::Values(
        WordsCase{"Nothing", "", {}, "", NONE},
        WordsCase{"CountedTwice", "QX7MZT QJ8WVN QX7MZT", {{"QX7MZT", 2}, {"QJ8WVN", 1}},
                  "verified", NONE},
        WordsCase{"EqualCountsTheMoreRecentFirst", "QJ8WVN QX7MZT",
                  {{"QX7MZT", 1}, {"QJ8WVN", 1}}, "", NONE},
        WordsCase{"CallingAndAnswering", "CQ CQ DE QX7MZT QX7MZT K", {{"QX7MZT", 2}},
                  "verified cq de", NONE},
        WordsCase{"DeBeforeAnotherCall", "QX7MZT QX7MZT DE QJ8WVN",
                  {{"QX7MZT", 2}, {"QJ8WVN", 1}}, "verified", NONE},
        WordsCase{"CqSixteenWordsBack", "CQ" + tu(15), {}, "cq", NONE},
        WordsCase{"CqSeventeenWordsBack", "CQ" + tu(16), {}, "", NONE},
        WordsCase{"QrzAsked", "QRZ?", {}, "cq", NONE},
        WordsCase{"QrzAndTest", "QRZ TEST", {}, "cq", NONE},
        WordsCase{"CallingWordsAreWholeWords", "CQCQ TESTS", {}, "", NONE},
        WordsCase{"TheNewestReport", "RST 5NN 599 TU", {}, "", "599"},
        WordsCase{"AReportTwelveWordsBack", "5NN" + tu(11), {}, "", "5NN"},
        WordsCase{"AReportThirteenWordsBack", "5NN" + tu(12), {}, "", NONE},
        WordsCase{"QrlTwelveWordsBack", "QRL?" + tu(11), {}, "qrl", NONE},
        WordsCase{"QrlThirteenWordsBack", "QRL?" + tu(12), {}, "", NONE},
        WordsCase{"QrlNeedsThreeLetters", "QR", {}, "", NONE}),
    case_name);
// clang-format on

TEST(Snapshot, CarriesTheDecodersTextFrequencyAndMorseFigures) {
  Pipeline p = band();
  // The upper neighbour is 10 dB stronger than the lower one, so the refined peak moves off the
  // centre of bin 700.
  p.smooth[699] = -80.0f;
  p.smooth[700] = -60.0f;
  p.smooth[701] = -70.0f;
  Decoder& d = add_decoder(p, 700, "");
  d.text.push_back({U'K', 12.5f});
  d.text.push_back({IDLE_MARK, 0.0f});
  d.morse.peak = -60.0f;
  d.morse.noise = -84.0f;
  d.morse.dit = 12.0f;
  const DecoderSnapshot s = snapshot_decoder(p, d);
  EXPECT_EQ(s.text, (std::vector<TextEntry>{{U'K', 12.5f}, {IDLE_MARK, 0.0f}}));
  EXPECT_EQ(s.id, d.id);
  EXPECT_EQ(s.freq_hz, bin_to_hz(p, 700));
  EXPECT_NE(s.freq_hz, bin_to_hz(p, 699) + 46.875);  // refined, not the bin's centre
  // Peak minus noise: -60 - (-84) = 24 dB.
  EXPECT_EQ(s.snr_db, 24.0f);
  // A dit of 12 lines lasts 60 ms at 200 lines per second, and 1.2 s / 0.06 s gives 20 words per
  // minute.
  EXPECT_FLOAT_EQ(s.wpm, 20.0f);
}

// The age is the number of lines since the last mark divided by 200. Activity ends at exactly one
// second: 199 lines give 0.995 s and still count, 200 lines do not.
TEST(Snapshot, AgeCountsFromTheLastKeyDownTick) {
  struct Case {
    std::uint64_t lines_ago;
    float age_s;
    bool active;
  };
  for (const Case c : {Case{0, 0.0f, true}, Case{199, 0.995f, true}, Case{200, 1.0f, false},
                       Case{300, 1.5f, false}, Case{NOW_LINE, 500.0f, false}}) {
    Pipeline p = band();
    const DecoderSnapshot s = snapshot_decoder(p, add_decoder(p, 700, "", c.lines_ago));
    EXPECT_FLOAT_EQ(s.age_s, c.age_s) << c.lines_ago;
    EXPECT_EQ(s.active, c.active) << c.lines_ago;
  }
}

// A second candidate is included so that a test can see what is left once the best call has been
// taken away. The cq flag and report are set to show that they survive.
DecoderSnapshot heard(const std::string& call, float age_s, double freq_hz = 7.0e6) {
  DecoderSnapshot s;
  s.candidates = {{call, 3}, {"QJ8WVN", 1}};
  s.best_call = call;
  s.verified = true;
  s.cq = true;
  s.report = "5NN";
  s.age_s = age_s;
  s.freq_hz = freq_hz;
  return s;
}

TEST(Dedupe, TheMostRecentlyHeardKeepsTheCallAndTheEarlierOneOnEqualAges) {
  struct Case {
    std::vector<float> ages;
    std::size_t keeper;
  };
  // The smallest age wins and a tie goes to the lower index: for ages 4, 1, 1 the keeper is index
  // 1.
  for (const Case& c : {Case{{0.5f, 3.0f}, 0}, Case{{3.0f, 0.5f}, 1}, Case{{1.0f, 1.0f}, 0},
                        Case{{4.0f, 1.0f, 1.0f}, 1}}) {
    std::vector<DecoderSnapshot> list;
    for (float age : c.ages) list.push_back(heard("QX7MZT", age));
    list.push_back(heard("QB6VXK", 9.0f));  // another call stays untouched
    dedupe_best_calls(list);
    for (std::size_t i = 0; i < c.ages.size(); ++i) {
      const DecoderSnapshot& s = list[i];
      if (i == c.keeper) {
        EXPECT_EQ(s.best_call, "QX7MZT");
        EXPECT_TRUE(s.verified);
        EXPECT_EQ(s.candidates.size(), 2u);
        continue;
      }
      // The loser gets no replacement: QJ8WVN stays in its candidates but is not promoted to best
      // call.
      EXPECT_EQ(s.best_call, std::nullopt) << i;
      EXPECT_FALSE(s.verified) << i;
      EXPECT_EQ(s.candidates, (std::vector<CallCandidate>{{"QJ8WVN", 1}})) << i;
      EXPECT_TRUE(s.cq);
      EXPECT_EQ(s.report, "5NN");
    }
    EXPECT_EQ(list.back().best_call, "QB6VXK");
  }
}

TEST(Dedupe, RemoveCandidateTakesEveryMatchAndKeepsTheOrder) {
  // The two matching entries have different counts and are not adjacent, so matching must go by
  // call alone and cover the whole list.
  std::vector<CallCandidate> list = {{"A1B", 1}, {"QX7MZT", 2}, {"C2D", 3}, {"QX7MZT", 4}};
  remove_candidate(list, "QX7MZT");
  EXPECT_EQ(list, (std::vector<CallCandidate>{{"A1B", 1}, {"C2D", 3}}));
}

TEST(CallMap, AdmitsVerifiedBestCallsHeardWithinTwoSeconds) {
  // The first entry sits exactly on the two-second limit and is admitted; the other three each
  // miss one condition: age, verification or a best call.
  std::vector<DecoderSnapshot> list = {heard("QA1AA", 2.0f, 7001000), heard("QB1BB", 2.5f),
                                       heard("QC1CC", 0.0f), heard("QD1DD", 0.0f)};
  list[2].verified = false;
  list[3].best_call.reset();
  CallMap calls;
  update_call_map(calls, list, T0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls.at("QA1AA"), (CallEntry{"QA1AA", 7001000, "1234", T0, T0}));
}

TEST(CallMap, FollowsTheFrequencyAndRefreshesTheTimeOfDayAfterFifteenMinutes) {
  CallMap calls;
  struct Sighting {
    std::int64_t at;
    double freq;
    std::string utc;
    // When the time-of-day text was last stamped; unlike the last sighting, it does not move with
    // every update.
    std::int64_t utc_set_at;
  };
  // One map is carried through all sightings. The stamp holds at 899 s and is renewed at 960 s as
  // 1250. From there the 15 minutes count anew: at 1800 s only 840 s have passed, at 1860 s
  // exactly 900, which is enough for 1305.
  for (const Sighting& s :
       {Sighting{T0, 7001000, "1234", T0}, Sighting{T0 + 240, 7001010, "1234", T0},
        Sighting{T0 + 720, 7001020, "1234", T0}, Sighting{T0 + 899, 7001030, "1234", T0},
        Sighting{T0 + 960, 7001040, "1250", T0 + 960},
        Sighting{T0 + 1800, 7001050, "1250", T0 + 960},
        Sighting{T0 + 1860, 7001060, "1305", T0 + 1860}}) {
    const std::vector<DecoderSnapshot> list = {heard("QX7MZT", 1.0f, s.freq)};
    update_call_map(calls, list, s.at);
    EXPECT_EQ(calls.at("QX7MZT"), (CallEntry{"QX7MZT", s.freq, s.utc, s.at, s.utc_set_at}))
        << s.at - T0;
  }
}

TEST(CallMap, TimeOfDayStampsTheHourAndMinuteOfUtc) {
  struct Case {
    std::int64_t now;
    const char* stamp;
  };
  // Seconds are dropped, and times before 1970 round down to the previous day: -60 is 23:59, not a
  // negative time. The two extreme values require arithmetic that does not overflow.
  for (const Case c : {Case{0, "0000"}, Case{T0 + 59, "1234"}, Case{86399, "2359"},
                       Case{-60, "2359"}, Case{std::numeric_limits<std::int64_t>::min(), "0829"},
                       Case{std::numeric_limits<std::int64_t>::max(), "1530"}}) {
    EXPECT_EQ(utc_stamp(c.now), c.stamp) << c.now;
  }
}

TEST(Publish, DedupesBeforeTheCallMapAndSortsByFrequency) {
  Pipeline p = band();
  // 500 lines are past the map's two-second limit and 100 lines are 0.5 s, so the decoder at bin
  // 600 keeps the call and supplies its frequency.
  add_decoder(p, 900, "QX7MZT QX7MZT", 500);  // heard 2.5 s ago
  add_decoder(p, 300, "QB6VXK QB6VXK");
  add_decoder(p, 600, "QX7MZT QX7MZT", 100);  // the same call, heard more recently
  const std::vector<DecoderSnapshot> list = publish_decoders(p, T0);
  ASSERT_EQ(list.size(), 3u);
  // Ids follow the order of adding, so bins 300, 600 and 900 come out as 2, 3, 1.
  EXPECT_EQ(list[0].id, 2u);
  EXPECT_EQ(list[1].id, 3u);
  EXPECT_EQ(list[2].id, 1u);
  EXPECT_EQ(list[2].best_call, std::nullopt);
  EXPECT_EQ(list[1].best_call, "QX7MZT");
  ASSERT_EQ(p.calls.size(), 2u);
  EXPECT_EQ(p.calls.at("QX7MZT").freq_hz, bin_to_hz(p, 600));
  EXPECT_EQ(p.calls.at("QB6VXK").freq_hz, bin_to_hz(p, 300));
  const std::vector<CallEntry> published = call_list(p.calls);
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[0].call, "QB6VXK");
  EXPECT_EQ(published[1].call, "QX7MZT");
}

TEST(Publish, ExpiresEntriesNotHeardForMoreThanTenMinutes) {
  Pipeline p = band();
  // An age of 601 s is removed and one of 600 s stays. Expiry must also happen when there are no
  // decoders to publish.
  p.calls["QA1AA"] = {"QA1AA", 7001000, "1224", T0 - 601, T0 - 601};
  p.calls["QB1BB"] = {"QB1BB", 7002000, "1224", T0 - 600, T0 - 600};
  EXPECT_TRUE(publish_decoders(p, T0).empty());
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_TRUE(p.calls.contains("QB1BB"));
}

TEST(Publish, TakesTheSystemClockWhenNoneIsHandedIn) {
  Pipeline p = band();
  add_decoder(p, 300, "QB6VXK QB6VXK");
  // Clock readings on both sides of the call bound the stored time, so the test needs no fixed
  // clock.
  const auto before = static_cast<std::int64_t>(unix_now());
  publish_decoders(p);
  const auto after = static_cast<std::int64_t>(unix_now());
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_GE(p.calls.at("QB6VXK").last_seen, before);
  EXPECT_LE(p.calls.at("QB6VXK").last_seen, after);
}

TEST(FrequencySorts, AreStableAndPutNaNLast) {
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> freqs = {7.02e6, NaN, 7.01e6, 7.02e6, NaN, 7.00e6, 7.01e6};
  // Original indexes in sorted order: equal frequencies keep their sequence (2 before 6, 0 before
  // 3) and the two NaNs end up last. NaN needs explicit handling, since a plain less-than on it is
  // not a valid ordering for the standard sorts.
  const std::vector<std::size_t> order = {5, 2, 6, 0, 3, 1, 4};
  std::vector<DecoderSnapshot> snapshots;
  std::vector<CallEntry> calls;
  for (std::size_t i = 0; i < freqs.size(); ++i) {
    DecoderSnapshot s;
    s.id = i;
    s.freq_hz = freqs[i];
    snapshots.push_back(s);
    calls.push_back({std::to_string(i), freqs[i], "0000", 0, 0});
  }
  sort_snapshots(snapshots);
  sort_calls(calls);
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(snapshots[i].id, order[i]) << i;
    EXPECT_EQ(calls[i].call, std::to_string(order[i])) << i;
  }
}

}  // namespace
}  // namespace koral
