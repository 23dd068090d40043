/*
 * Checks the engine's state as plain data, with no engine thread. One half covers the waterfall
 * ring: push_row fills it, waterfall_row reads it newest first and reset_ring exchanges it for a
 * fresh one. The other half covers the playback clock, which takes the date of a QTR entry, adds
 * the seconds played and gives a UTC time of day. A date or sum that does not fit 64-bit seconds
 * must give no value instead of a wrapped time.
 */
#include "engine/engine_state.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/utc.hpp"

namespace koral {
namespace {

TEST(EngineState, BeforeTheFirstStartShowsAnEmptyDemonstrationGeometry) {
  const EngineState s = new_engine_state();
  EXPECT_EQ(s.waterfall_width, 4096u);
  EXPECT_EQ(s.waterfall_rows, 2048u);
  EXPECT_EQ(s.waterfall.size(), 4096u * 2048u);
  EXPECT_EQ(std::count(s.waterfall.begin(), s.waterfall.end(), 0), 4096 * 2048);
  EXPECT_EQ(s.waterfall_head, 0u);
  EXPECT_EQ(s.waterfall_filled, 0u);
  EXPECT_EQ(s.waterfall_version, 0u);
  EXPECT_EQ(s.spectrum, std::vector<float>(4096, -150.0f));
  EXPECT_TRUE(s.decoders.empty());
  EXPECT_TRUE(s.calls.empty());
  EXPECT_EQ(s.status, "Fermo");
  EXPECT_EQ(s.source_label, "");
  EXPECT_FALSE(s.error || s.file_info || s.recording || s.audio_error);
  EXPECT_EQ(s.sample_rate, 96000.0);
  EXPECT_EQ(s.centre_hz, 7030000.0);
  // 96000 Hz over 4096 bins is exactly 23.4375, so an exact comparison holds.
  EXPECT_EQ(s.hz_per_bin, 23.4375);
  EXPECT_EQ(s.noise_floor_db, -120.0f);
  EXPECT_EQ(s.dsp_load, 0.0f);
  EXPECT_EQ(s.rx_level_db, -150.0f);
  EXPECT_FALSE(s.audio_ok || s.receiving || s.source_started || s.calls_published);
  // With no row filled even index 0 is out of range, and the answer is an empty row, not a row of
  // zeros.
  EXPECT_TRUE(waterfall_row(s, 0).empty());
}

// A ring of `rows` rows of 3 pixels.
EngineState small_ring(std::uint64_t rows) {
  // The buffer must hold rows times width bytes, so the three fields are set together.
  EngineState s;
  s.waterfall.assign(rows * 3, 0);
  s.waterfall_width = 3;
  s.waterfall_rows = rows;
  return s;
}

// All three pixels carry the same value, so a row read back tells which push it came from.
std::vector<std::uint8_t> row_of(std::uint8_t v) { return {v, v, v}; }

TEST(EngineState, PushedRowsComeBackNewestFirstAndAFullRingDropsTheOldest) {
  EngineState s = small_ring(4);
  for (std::uint8_t v = 1; v <= 6; ++v) push_row(s, row_of(v));
  // Six pushes into four rows: filled stops at 4, version counts all 6, and head has wrapped round
  // to 2.
  EXPECT_EQ(s.waterfall_filled, 4u);
  EXPECT_EQ(s.waterfall_version, 6u);
  EXPECT_EQ(s.waterfall_head, 2u);
  for (std::uint64_t i = 0; i < 4; ++i) {
    // Index 0 gives the row of 6 and index 3 the row of 3; the rows of 1 and 2 have been
    // overwritten.
    const auto row = waterfall_row(s, i);
    EXPECT_EQ(std::vector<std::uint8_t>(row.begin(), row.end()),
              row_of(static_cast<std::uint8_t>(6 - i)))
        << i;
  }
  EXPECT_TRUE(waterfall_row(s, 4).empty());
}

TEST(EngineState, ARowOfAnotherWidthIsNotTaken) {
  EngineState s = small_ring(4);
  // One row too short and one too long for a width of 3: both must leave the pixels and the
  // version as they were.
  push_row(s, std::vector<std::uint8_t>{9, 9});
  push_row(s, std::vector<std::uint8_t>{9, 9, 9, 9});
  EXPECT_EQ(s.waterfall_version, 0u);
  EXPECT_EQ(s.waterfall, std::vector<std::uint8_t>(12, 0));
}

TEST(EngineState, ResetGivesAnEmptyRingOfTheNewWidthAndDropsTheSnapshots) {
  EngineState s = small_ring(4);
  push_row(s, row_of(7));
  s.decoders.resize(3);
  FreshRing fresh = fresh_ring(8);
  // The call exchanges buffers with `fresh`, which afterwards holds the old ring of 4 rows by 3
  // pixels, 12 bytes.
  reset_ring(s, fresh);
  EXPECT_EQ(s.waterfall_width, 8u);
  EXPECT_EQ(s.waterfall_rows, 2048u);
  EXPECT_EQ(s.waterfall, std::vector<std::uint8_t>(8 * 2048, 0));
  EXPECT_EQ(s.spectrum, std::vector<float>(8, -150.0f));
  // The counters are unsigned, so a sum of 0 stands for three zeros.
  EXPECT_EQ(s.waterfall_head + s.waterfall_filled + s.waterfall_version, 0u);
  EXPECT_TRUE(s.decoders.empty());
  // The old buffers leave with the fresh ones, to be freed outside the lock.
  EXPECT_EQ(fresh.pixels.size(), 12u);
}

std::int64_t unix_of(std::int64_t y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
  // Checked against the platform's inverse below.
  const std::int64_t numbers[] = {y, mo, d, h, mi, s};
  // A refused date becomes -1, which is also the valid second before 1970, so this helper suits
  // only dates known to convert.
  return civil_to_unix(numbers).value_or(-1);
}

TEST(PlaybackClock, CivilTimeInvertsTheUtcConversion) {
  // The list covers the epoch itself, a leap day in a century year, a time before 1970 (negative
  // seconds) and the last second of year 9999.
  for (const std::int64_t t :
       {std::int64_t{0}, std::int64_t{951782400} /* 2000-02-29 */, std::int64_t{1709622489},
        std::int64_t{-86400}, std::int64_t{253402300799} /* 9999-12-31 23:59:59 */}) {
    const UtcDateTime u = utc_from_unix(t);
    EXPECT_EQ(unix_of(u.year, u.month, u.day, u.hour, u.minute, u.second), t) << t;
  }
}

TEST(PlaybackClock, CivilTimeTakesFiveOrSixNumbersAndRefusesOverflow) {
  constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* name;
    std::vector<std::int64_t> numbers;
    std::optional<std::int64_t> expected;
  };
  // The overflow cases fail at different steps. MAX / 3000 hours fits as a number but not once
  // multiplied by 3600, and the last case has a day count that fits while its seconds pass the
  // 64-bit limit, by less than a day.
  const Case cases[] = {
      {"six", {2024, 3, 5, 7, 8, 9}, 1709622489},
      {"no_second", {2024, 3, 5, 7, 8}, 1709622480},
      {"four_numbers", {2024, 3, 5, 7}, std::nullopt},
      // Month and day are not range-limited: month 13 is January of the next year, day 0 the
      // day before the first.
      {"month_13", {2024, 13, 1, 0, 0, 0}, unix_of(2025, 1, 1, 0, 0, 0)},
      {"day_0", {2024, 3, 0, 0, 0, 0}, unix_of(2024, 2, 29, 0, 0, 0)},
      {"hour_25", {2024, 3, 5, 25, 0, 0}, unix_of(2024, 3, 6, 1, 0, 0)},
      {"huge_year", {MAX, 3, 1, 0, 0, 0}, std::nullopt},
      {"huge_day", {2024, 3, MAX, 0, 0, 0}, std::nullopt},
      {"huge_month", {2024, MAX, 1, 0, 0, 0}, std::nullopt},
      {"huge_hour", {2024, 3, 5, MAX / 3000, 0, 0}, std::nullopt},
      {"huge_second", {2024, 3, 5, 7, 8, MAX}, std::nullopt},
      {"days_overflow_seconds", {292277026596, 12, 5, 0, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(civil_to_unix(c.numbers), c.expected) << c.name;
  }
}

TEST(PlaybackClock, AddsTheWholeSecondsPlayedToTheFirstQtrEntry) {
  struct Case {
    const char* name;
    std::vector<InfoEntry> info;
    // Counted in frames, not seconds: at 96000 frames per second, 90 * 96000 is 90 s.
    std::uint64_t position;
    std::optional<std::string> expected;
  };
  const std::vector<InfoEntry> recorded = {{"IART", "Mario"}, {"QTR", "2024-03-05 07:08:09"}};
  // The key matches in either case but only as a whole. A first entry with a date and no time
  // yields three numbers, too few, and the valid second entry is not tried in its place. Adding 45
  // s to 23:59:30 rolls over to 00:00:15, as only the time of day is shown.
  const Case cases[] = {
      {"ninety_seconds_in", recorded, 90 * 96000, "07:09:39 UTC"},
      {"fraction_dropped", recorded, 90 * 96000 + 95999, "07:09:39 UTC"},
      {"at_the_start", recorded, 0, "07:08:09 UTC"},
      {"over_midnight", {{"QTR", "2024-03-05 23:59:30"}}, 45 * 96000, "00:00:15 UTC"},
      {"lower_case_key", {{"qtr", "2024-03-05 07:08"}}, 0, "07:08:00 UTC"},
      {"four_letter_key_is_another", {{"QTRX", "2024-03-05 07:08:09"}}, 0, std::nullopt},
      {"first_entry_counts",
       {{"Qtr", "2024-03-05"}, {"QTR", "2024-03-05 07:08:09"}},
       0,
       std::nullopt},
      {"no_entry", {{"QRG", "7030000"}}, 0, std::nullopt},
      {"overflowing_date", {{"QTR", "9223372036854775807-01-01 00:00:00"}}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(playback_clock(c.info, c.position, 96000), c.expected) << c.name;
  }
}

TEST(PlaybackClock, APositionBeyondTheDatesRangeGivesNoClock) {
  // This date is the largest signed 64-bit Unix time, so it converts with nothing left to add.
  const std::vector<InfoEntry> info = {{"QTR", "292277026596-12-04 15:30:07"}};
  EXPECT_TRUE(playback_clock(info, 0, 1).has_value());
  // At a rate of 1 each frame is a second, so the position adds 2^64 - 1 s, more than a signed
  // 64-bit count can hold.
  EXPECT_FALSE(playback_clock(info, std::numeric_limits<std::uint64_t>::max(), 1).has_value());
}

}  // namespace
}  // namespace koral
