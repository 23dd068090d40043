/*
 * Finds a waterfall row by its age.
 */
#include "engine/waterfall_ring.hpp"

namespace koral {

std::span<const std::uint8_t> waterfall_row(const WaterfallRing& ring, std::uint64_t i) {
  if (i >= ring.waterfall_filled) return {};
  const std::uint64_t rows = ring.waterfall_rows;
  // Adding rows first keeps the unsigned subtraction from wrapping: 4 rows, head 1 and i 2 give
  // row 2.
  const std::uint64_t r = (rows + ring.waterfall_head - 1 - i) % rows;
  return std::span<const std::uint8_t>(ring.waterfall)
      .subspan(r * ring.waterfall_width, ring.waterfall_width);
}

}  // namespace koral
