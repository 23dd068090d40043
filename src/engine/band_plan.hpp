// Receiver engine: the IARU band plans of the HF bands from 160 m to 10 m, one table per
// region, and the lookup of the segment that holds a frequency.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace koral {

enum class SegmentKind : std::uint8_t {
  Cw = 0,
  Digital = 1,
  AllModes = 2,
  Beacon = 3,
  BandEnd = 4
};

// The lookup's answer for a frequency outside every segment; no row holds it.
inline constexpr std::uint8_t NO_SEGMENT = 255;

// A row opens a segment that runs up to the next row's start; a `BandEnd` row closes a band,
// and the row after it opens the next one.
struct BandSegment {
  double start_khz;
  SegmentKind kind;
};

namespace band_rows {
using enum SegmentKind;
// clang-format off
inline constexpr std::array<BandSegment, 43> IARU_REGION_1{{
    {1810, Cw}, {1838, Digital}, {1842, AllModes}, {2000, BandEnd},  // 160 m
    {3500, Cw}, {3580, Digital}, {3600, AllModes}, {3800, BandEnd},  // 80 m
    {7000, Cw}, {7035, Digital}, {7045, AllModes}, {7200, BandEnd},  // 40 m
    {10100, Cw}, {10140, Digital}, {10150, BandEnd},  // 30 m
    {14000, Cw}, {14070, Digital}, {14099, Beacon}, {14101, Digital},  // 20 m
    {14112, AllModes}, {14350, BandEnd},
    {18068, Cw}, {18100, Digital}, {18109, Beacon}, {18111, AllModes}, {18168, BandEnd},  // 17 m
    {21000, Cw}, {21080, Digital}, {21120, Cw}, {21149, Beacon},  // 15 m
    {21151, AllModes}, {21450, BandEnd},
    {24890, Cw}, {24920, Digital}, {24929, Beacon}, {24931, AllModes}, {24990, BandEnd},  // 12 m
    {28000, Cw}, {28050, Digital}, {28150, Cw}, {28190, Beacon},  // 10 m
    {28225, AllModes}, {29700, BandEnd},
}};
inline constexpr std::array<BandSegment, 41> IARU_REGION_2{{
    {1800, Cw}, {1840, AllModes}, {2000, BandEnd},  // 160 m
    {3500, Cw}, {3580, Digital}, {3635, AllModes}, {4000, BandEnd},  // 80 m
    {7000, Cw}, {7035, Digital}, {7050, AllModes}, {7300, BandEnd},  // 40 m
    {10100, Cw}, {10130, Digital}, {10150, BandEnd},  // 30 m
    {14000, Cw}, {14070, Digital}, {14099, Beacon}, {14101, Digital},  // 20 m
    {14112, AllModes}, {14350, BandEnd},
    {18068, Cw}, {18100, Digital}, {18109, Beacon}, {18111, AllModes}, {18168, BandEnd},  // 17 m
    {21000, Cw}, {21070, Digital}, {21125, Cw}, {21149, Beacon},  // 15 m
    {21151, AllModes}, {21450, BandEnd},
    {24890, Cw}, {24920, Digital}, {24929, Beacon}, {24931, AllModes}, {24990, BandEnd},  // 12 m
    {28000, Cw}, {28070, Digital}, {28189, Beacon}, {28225, AllModes}, {29700, BandEnd},  // 10 m
}};
inline constexpr std::array<BandSegment, 43> IARU_REGION_3{{
    {1800, Cw}, {1830, Digital}, {1834, Cw}, {1840, AllModes}, {2000, BandEnd},  // 160 m
    {3500, Cw}, {3535, AllModes}, {3900, BandEnd},  // 80 m
    {7000, Cw}, {7025, Digital}, {7040, AllModes}, {7300, BandEnd},  // 40 m
    {10100, Cw}, {10140, Digital}, {10150, BandEnd},  // 30 m
    {14000, Cw}, {14070, Digital}, {14099, Beacon}, {14101, Digital},  // 20 m
    {14112, AllModes}, {14350, BandEnd},
    {18068, Cw}, {18100, Digital}, {18109, Beacon}, {18111, AllModes}, {18168, BandEnd},  // 17 m
    {21000, Cw}, {21070, Digital}, {21149, Beacon}, {21151, AllModes}, {21450, BandEnd},  // 15 m
    {24890, Cw}, {24920, Digital}, {24929, Beacon}, {24931, AllModes}, {24990, BandEnd},  // 12 m
    {28000, Cw}, {28050, Digital}, {28150, Cw}, {28190, Beacon},  // 10 m
    {28200, Cw}, {28300, AllModes}, {29700, BandEnd},
}};
// clang-format on
}  // namespace band_rows

// The three regions' tables, rows in ascending start_khz.
struct BandPlan {
  std::span<const BandSegment> region_1;
  std::span<const BandSegment> region_2;
  std::span<const BandSegment> region_3;

  // The table of a `band_plan` setting (0, 1, 2 = Regions 1, 2, 3); any other value selects
  // Region 1.
  constexpr std::span<const BandSegment> table(std::uint64_t band_plan) const {
    return band_plan == 1 ? region_2 : band_plan == 2 ? region_3 : region_1;
  }
};

inline constexpr BandPlan BAND_PLAN{band_rows::IARU_REGION_1, band_rows::IARU_REGION_2,
                                    band_rows::IARU_REGION_3};

// The SegmentKind (as its byte value) of the segment that holds f_hz, or NO_SEGMENT. A segment
// holds its lower border, not its upper one; a NaN frequency lies in none.
std::uint8_t band_segment_kind(std::uint64_t band_plan, double f_hz);

}  // namespace koral
