/*
 * Looks up frequencies in three band-plan tables and checks the tables themselves. The lookup
 * tests pass hertz to band_segment_kind, at segment borders and outside the bands, and expect a
 * kind or NO_SEGMENT. The table tests turn the rows of BAND_PLAN.table into text, compare that
 * with plan strings written here in kilohertz, and then check row counts, ascending starts and
 * closed bands. Plan numbers 0, 1 and 2 select Regions 1, 2 and 3 throughout.
 */
#include "engine/band_plan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace koral {
namespace {

// Gives the raw value in which band_segment_kind reports a segment, so an enumerator can stand in
// the same column as NO_SEGMENT.
constexpr std::uint8_t kind(SegmentKind k) { return static_cast<std::uint8_t>(k); }

// A segment includes its start and excludes its end: in plan 0, 7034.999 kHz is still CW, 7035 is
// digital, and 7200, where the band ends, belongs to no segment.
TEST(BandPlan, SegmentKindsAtAndAroundTheBorders) {
  using K = SegmentKind;
  const struct {
    std::uint64_t plan;
    double khz;
    std::uint8_t expected;
  } cases[] = {
      {0, 7034.999, kind(K::Cw)},
      {0, 7035, kind(K::Digital)},
      {0, 7045, kind(K::AllModes)},
      {0, 7199.999, kind(K::AllModes)},
      {0, 7200, NO_SEGMENT},
      {0, 6999.999, NO_SEGMENT},
      {0, 7000, kind(K::Cw)},
      {1, 1800, kind(K::Cw)},
      {0, 1800, NO_SEGMENT},
      {0, 1810, kind(K::Cw)},
      {2, 1832, kind(K::Digital)},
      {2, 1836, kind(K::Cw)},
      {2, 28195, kind(K::Beacon)},
      {2, 28250, kind(K::Cw)},
      {2, 28300, kind(K::AllModes)},
      {1, 28189, kind(K::Beacon)},
      {1, 3999.999, kind(K::AllModes)},
      {0, 3999.999, NO_SEGMENT},
      {0, 14100, kind(K::Beacon)},
      {1, 14100, kind(K::Beacon)},
      {2, 14100, kind(K::Beacon)},
      {0, 14101, kind(K::Digital)},
      {1, 14101, kind(K::Digital)},
      {2, 14101, kind(K::Digital)},
      {0, 21125, kind(K::Cw)},
      {1, 21124.999, kind(K::Digital)},
      {2, 21125, kind(K::Digital)},
      {0, 29699.999, kind(K::AllModes)},
      {0, 29700, NO_SEGMENT},
      {7, 7035, kind(K::Digital)},  // any other plan is Region 1
      {7, 1800, NO_SEGMENT},
      {std::numeric_limits<std::uint64_t>::max(), 7040, kind(K::Digital)},
  };
  // The cases are in kHz like the tables, but the lookup takes Hz, hence the factor of 1000.
  for (const auto& c : cases) {
    EXPECT_EQ(band_segment_kind(c.plan, c.khz * 1000.0), c.expected)
        << "plan " << c.plan << " at " << c.khz << " kHz";
  }
}

// 2000 and 10150 kHz are band ends in all three plans, so they check the excluded end. NaN
// compares false with every number, so a lookup built on comparisons must still come out at
// NO_SEGMENT for it.
TEST(BandPlan, NothingOutsideTheBandsInAnyRegion) {
  const double outside_hz[] = {5000e3,
                               0.0,
                               -7030e3,
                               2000e3,
                               10150e3,
                               30000e3,
                               1e300,
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()};
  for (std::uint64_t plan = 0; plan < 3; ++plan) {
    for (double f : outside_hz) {
      EXPECT_EQ(band_segment_kind(plan, f), NO_SEGMENT) << plan << " " << f;
    }
  }
}

// The three plans as the regions publish them, band by band: each band's rows as start in kHz
// and kind (C = CW, D = narrow digital, A = all modes, B = beacons, E = end of the band).
struct PublishedBand {
  const char* region_1;
  const char* region_2;
  const char* region_3;
};
// Bands stand in rising frequency, because the test joins them in this order and compares the
// result with a table sorted by start.
constexpr PublishedBand PUBLISHED_PLANS[] = {
    {"1810 C 1838 D 1842 A 2000 E", "1800 C 1840 A 2000 E", "1800 C 1830 D 1834 C 1840 A 2000 E"},
    {"3500 C 3580 D 3600 A 3800 E", "3500 C 3580 D 3635 A 4000 E", "3500 C 3535 A 3900 E"},
    {"7000 C 7035 D 7045 A 7200 E", "7000 C 7035 D 7050 A 7300 E", "7000 C 7025 D 7040 A 7300 E"},
    {"10100 C 10140 D 10150 E", "10100 C 10130 D 10150 E", "10100 C 10140 D 10150 E"},
    {"14000 C 14070 D 14099 B 14101 D 14112 A 14350 E",
     "14000 C 14070 D 14099 B 14101 D 14112 A 14350 E",
     "14000 C 14070 D 14099 B 14101 D 14112 A 14350 E"},
    {"18068 C 18100 D 18109 B 18111 A 18168 E", "18068 C 18100 D 18109 B 18111 A 18168 E",
     "18068 C 18100 D 18109 B 18111 A 18168 E"},
    {"21000 C 21080 D 21120 C 21149 B 21151 A 21450 E",
     "21000 C 21070 D 21125 C 21149 B 21151 A 21450 E", "21000 C 21070 D 21149 B 21151 A 21450 E"},
    {"24890 C 24920 D 24929 B 24931 A 24990 E", "24890 C 24920 D 24929 B 24931 A 24990 E",
     "24890 C 24920 D 24929 B 24931 A 24990 E"},
    {"28000 C 28050 D 28150 C 28190 B 28225 A 29700 E", "28000 C 28070 D 28189 B 28225 A 29700 E",
     "28000 C 28050 D 28150 C 28190 B 28200 C 28300 A 29700 E"},
};

// Writes a table in the notation of the published strings, so a mismatch shows up as readable
// text. The cast to long would drop a fraction of a kHz; the well-formedness test requires whole
// starts, which keeps this text exact.
std::string table_text(std::span<const BandSegment> rows) {
  std::string text;
  for (const BandSegment& row : rows) {
    if (!text.empty()) text += ' ';
    // The letter is picked by the enumerator's value, so the string must follow the order of
    // SegmentKind: 0 gives C and 4 gives E. Reordering the enum means reordering these letters.
    text += std::to_string(static_cast<long>(row.start_khz)) + " " + "CDABE"[kind(row.kind)];
  }
  return text;
}

TEST(BandPlan, EveryRegionsTableIsItsPublishedPlan) {
  // Pointers to members let the plan number choose the column: plan 2 reads region_3 of each band.
  const char* PublishedBand::*regions[] = {&PublishedBand::region_1, &PublishedBand::region_2,
                                           &PublishedBand::region_3};
  for (std::uint64_t plan = 0; plan < 3; ++plan) {
    SCOPED_TRACE(plan);
    std::string expected;
    for (const PublishedBand& band : PUBLISHED_PLANS) {
      if (!expected.empty()) expected += ' ';
      expected += band.*regions[plan];
    }
    EXPECT_EQ(table_text(BAND_PLAN.table(plan)), expected);
  }
}

// The counts are the rows of the published strings, end rows included: Region 2 has 3 + 4 + 4 + 3
// + 6 + 5 + 6 + 5 + 5 = 41.
TEST(BandPlan, TablesHaveTheirRowCountsAndWellFormedBands) {
  EXPECT_EQ(BAND_PLAN.table(0).size(), 43u);
  EXPECT_EQ(BAND_PLAN.table(1).size(), 41u);
  EXPECT_EQ(BAND_PLAN.table(2).size(), 43u);
  for (std::uint64_t plan = 0; plan < 3; ++plan) {
    const auto rows = BAND_PLAN.table(plan);
    int bands = 0;
    bool band_open = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "plan " << plan << " row " << i);
      EXPECT_EQ(rows[i].start_khz, std::floor(rows[i].start_khz));
      if (i > 0) {
        // Strictly rising starts also rule out two rows at the same frequency.
        EXPECT_LT(rows[i - 1].start_khz, rows[i].start_khz);
      }
      if (rows[i].kind == SegmentKind::BandEnd) {
        // An end row must close a band that a segment opened, so two ends in a row, or an end as
        // the first row, fail here.
        EXPECT_TRUE(band_open);
        band_open = false;
        ++bands;
      } else {
        band_open = true;
      }
    }
    // The last row has to be an end; otherwise the top segment would have no upper limit.
    EXPECT_FALSE(band_open);
    EXPECT_EQ(bands, 9);
  }
}

}  // namespace
}  // namespace koral
