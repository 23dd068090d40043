#include "engine/waterfall_ring.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace koral {
namespace {

// A ring of `rows` rows of two pixels; row r holds the pixels {r, r}.
WaterfallRing ring_of(std::uint64_t rows, std::uint64_t head, std::uint64_t filled) {
  WaterfallRing ring{.waterfall_width = 2,
                     .waterfall_rows = rows,
                     .waterfall_head = head,
                     .waterfall_filled = filled};
  for (std::uint64_t r = 0; r < rows; ++r) {
    ring.waterfall.push_back(static_cast<std::uint8_t>(r));
    ring.waterfall.push_back(static_cast<std::uint8_t>(r));
  }
  return ring;
}

std::vector<int> row_at(const WaterfallRing& ring, std::uint64_t i) {
  const auto row = waterfall_row(ring, i);
  return {row.begin(), row.end()};
}

TEST(WaterfallRow, CountsBackFromTheNewestRowAndWrapsAround) {
  struct Case {
    std::uint64_t rows, head, filled, i;
    std::vector<int> expected;
  };
  for (const Case& c : {
           Case{8, 3, 3, 0, {2, 2}},  // the newest row sits just before the head
           Case{8, 3, 3, 2, {0, 0}},
           Case{8, 3, 3, 3, {}},  // only three rows were written
           Case{4, 1, 4, 0, {0, 0}},
           Case{4, 1, 4, 1, {3, 3}},  // wrapped: the row before index 0 is the last one
           Case{4, 1, 4, 3, {1, 1}},
           Case{4, 1, 4, 4, {}},
           Case{4, 0, 4, 0, {3, 3}},
           Case{4, 0, 0, 0, {}},
       }) {
    EXPECT_EQ(row_at(ring_of(c.rows, c.head, c.filled), c.i), c.expected)
        << "rows " << c.rows << " head " << c.head << " filled " << c.filled << " i " << c.i;
  }
}

}  // namespace
}  // namespace koral
