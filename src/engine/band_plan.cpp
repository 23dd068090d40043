#include "engine/band_plan.hpp"

namespace koral {

std::uint8_t band_segment_kind(std::uint64_t band_plan, double f_hz) {
  const std::span<const BandSegment> rows = BAND_PLAN.table(band_plan);
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    if (rows[i].kind == SegmentKind::BandEnd) continue;
    // Compared in Hz, on the kHz values scaled in 64-bit floats.
    const double lo = rows[i].start_khz * 1000.0;
    const double hi = rows[i + 1].start_khz * 1000.0;
    if (lo <= f_hz && f_hz < hi) return static_cast<std::uint8_t>(rows[i].kind);
  }
  return NO_SEGMENT;
}

}  // namespace koral
