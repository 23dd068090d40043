#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "perseus/perseus.hpp"

namespace koral {
namespace {

struct NcoCase {
  double hz;
  uint32_t word;
};

TEST(NcoWord, KeepsTheLowBitsOfTheSaturatedWord) {
  const NcoCase cases[] = {
      {7030000.0, 0x167EF9DB},
      {96000.0, 0x004EA4A8},
      {40000000.0, 0x80000000},
      {0.0, 0},
      {300000000.0, 0xC0000000},  // beyond 32 bits: the low ones stay
      {-1000.0, 0xFFFF2E49},      // a negative word in two's complement
      {1e20, 0xFFFFFFFF},         // saturated at the largest 64-bit value
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0xFFFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(nco_word(c.hz), c.word) << c.hz;
}

TEST(SioCommand, IsTheControlByteThenTheWordLittleEndian) {
  EXPECT_EQ(sio_command(SIO_DITHER | SIO_PREAMP, 7030000.0),
            (SioCommand{0x06, 0xDB, 0xF9, 0x7E, 0x16}));
  EXPECT_EQ(sio_command(SIO_STREAMING, 40000000.0), (SioCommand{0x01, 0x00, 0x00, 0x00, 0x80}));
}

struct PreselectorCase {
  int32_t preselector;
  uint32_t rate;
  double center_hz;
  int32_t filter;
};

TEST(ChoosePreselector, FollowsTheFilterRules) {
  const PreselectorCase cases[] = {
      // A fixed filter, clamped.
      {3, 96000, 7030000.0, 3},
      {10, 96000, 7030000.0, 10},
      {12, 96000, 7030000.0, 10},
      {-2, 96000, 7030000.0, 0},
      {std::numeric_limits<int32_t>::min(), 96000, 7030000.0, 0},
      // Automatic: the highest filter that holds the whole band.
      {-1, 96000, 7030000.0, 5},
      {-1, 96000, 14020000.0, 7},
      {-1, 48000, 1800000.0, 1},
      {-1, 48000, 8376000.0, 5},  // band ends exactly on 8.4 MHz: bounds included
      // Filter 0 when the band ends at 1.7 MHz at the most.
      {-1, 96000, 1000000.0, 0},
      {-1, 48000, 1620000.0, 0},
      {-1, 192000, 50000.0, 0},
      // Too wide for any filter: the one that holds the centre, from the top.
      {-1, 192000, 1650000.0, 1},
      {-1, 48000, 2100000.0, 2},
      {-1, 48000, 32000000.0, 9},
      // Below filter 1 and too wide for filter 0: filter 0 by the centre.
      {-1, 250000, 1590000.0, 0},
      // Above every filter: the wide band.
      {-1, 96000, 35000000.0, 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_preselector(c.preselector, c.rate, c.center_hz), c.filter)
        << c.preselector << " at " << c.rate << " Hz, " << c.center_hz << " Hz";
  }
}

}  // namespace
}  // namespace koral
