// Receiver engine: the ring of waterfall rows that the engine publishes and the user interface
// redraws from, and the way to find a row in it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace koral {

struct WaterfallRing {
  // waterfall_rows rows of waterfall_width pixels; row r starts at byte r × waterfall_width.
  // Filled rows always lie within it, and waterfall_filled ≤ waterfall_rows.
  std::vector<std::uint8_t> waterfall{};
  std::uint64_t waterfall_width = 0;    // pixels per row: the waterfall FFT size
  std::uint64_t waterfall_rows = 0;     // capacity in rows
  std::uint64_t waterfall_head = 0;     // the row written next
  std::uint64_t waterfall_filled = 0;   // rows written so far, at most waterfall_rows
  std::uint64_t waterfall_version = 0;  // rows written since the last reset
  // Rows written since the engine started, never reset: unlike the version it cannot repeat a
  // value after a restart with the same geometry, so an image cache keyed on it never matches a
  // picture of the previous source.
  std::uint64_t rows_pushed = 0;
};

// The row i places back from the newest (i = 0 is the newest); empty when fewer rows were
// written.
std::span<const std::uint8_t> waterfall_row(const WaterfallRing& ring, std::uint64_t i);

}  // namespace koral
