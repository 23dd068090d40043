/*
 * Checks the packing of colours into 32 bits and their conversion from premultiplied to straight
 * alpha.
 */
#include "ui/colour.hpp"

#include <gtest/gtest.h>

namespace koral {
namespace {

TEST(Colour, PremultipliedColoursBecomeStraightAlpha) {
  // Each channel is scaled by 255 / alpha and rounded: 6 * 255 / 26 = 58.8 gives 59, 22 gives 216.
  EXPECT_EQ(from_premultiplied(6, 22, 9, 26), rgba(59, 216, 88, 26));
  EXPECT_EQ(from_premultiplied(150, 41, 41, 150), rgba(255, 70, 70, 150));
  EXPECT_EQ(from_premultiplied(28, 28, 28, 28), rgba(255, 255, 255, 28));
  EXPECT_EQ(from_premultiplied(0, 0, 0, 0), rgba(0, 0, 0, 0));
  EXPECT_EQ(from_premultiplied(40, 0, 0, 20), rgba(255, 0, 0, 20));  // never beyond a byte
}

TEST(Colour, PacksRedInTheLowestByteAsTheToolkitDoes) {
  EXPECT_EQ(rgba(1, 2, 3, 4), 0x04030201u);
  EXPECT_EQ(rgb(70, 200, 90), 0xFF5AC846u);
  // pick(false) takes the second colour.
  EXPECT_EQ((ThemeColour{rgb(1, 1, 1), rgb(2, 2, 2)}.pick(false)), rgb(2, 2, 2));
}

}  // namespace
}  // namespace koral
