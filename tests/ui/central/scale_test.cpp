/*
 * Checks the arithmetic behind the frequency scale without drawing a frame: text for frequencies,
 * tick spacing and positions, label places, band bars and the receive marker. Most tests build a
 * CentralLayout through geometry() and compare the rectangles and points computed from it with
 * worked numbers. Label widths come from measured() and text_box() instead of a loaded font, so
 * the expected places do not depend on one. The last test runs lay_out_scale, which combines the
 * ticks, their labels and the marker, and checks that they keep clear of each other.
 */
#include "ui/central/scale.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "ui/central/demo_panel.hpp"

namespace koral {
namespace {

using test::DEMO_SLICE;

// The defaults give a view 9450 Hz tall, which at 15 Hz per point is 630 points. Centred on
// 7024180 Hz, it runs from 7019455 to 7028905 Hz, and the tick counts below rest on these limits.
CentralLayout geometry(double centre = 7024180.0, double hz_per_px = 15.0) {
  return test::demo_layout(centre, hz_per_px);
}

// Rounding to the hertz has to come before the split into thousands: 999999.9996 Hz would
// otherwise keep 999 as its whole part. There is a single space, before the last three whole
// digits, so 1234567 kHz reads "1234 567". A negative value that rounds to zero loses its sign,
// and NaN reads as zero.
TEST(FormatKhz, SpacesTheThousandsAndKeepsThreeDecimals) {
  const struct {
    double hz;
    const char* text;
  } cases[] = {
      {7030500.0, "7 030.500"},
      {7024180.0, "7 024.180"},
      {14000000.0, "14 000.000"},
      {500000.0, "500.000"},
      {7029999.6, "7 030.000"},
      {999999.9996, "1 000.000"},  // the remainder rounds up into the next whole kHz
      {1234567000.0, "1234 567.000"},
      {0.0, "0.000"},
      {-1500.0, "-1.500"},
      {-2500.0, "-2.500"},
      {-1000500.0, "-1 000.500"},
      {-0.0001, "0.000"},
      {std::numeric_limits<double>::quiet_NaN(), "0.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_khz(c.hz), c.text) << c.hz;
}

// At 15 Hz per point, 48 points cover 720 Hz, so the step is 1000; at 1100 they cover 52800 Hz,
// just past 50000, so it is 100000. That is also the largest step: at 5000 Hz per point it still
// applies, although the ticks are then only 20 points apart.
TEST(TickStep, TheFirstStepAtLeast48PointsApart) {
  const struct {
    double hz_per_px;
    double step;
  } cases[] = {{15.0, 1000.0},    {1.0, 50.0},        {0.2, 10.0},       {10.0, 500.0},
               {1000.0, 50000.0}, {1100.0, 100000.0}, {5000.0, 100000.0}};
  for (const auto& c : cases) EXPECT_EQ(tick_step(c.hz_per_px), c.step) << c.hz_per_px;
}

TEST(ScaleTicks, MinorTicksEveryFifthOfTheStepMajorOnTheStep) {
  const CentralLayout g = geometry();
  const double step = tick_step(15.0);
  const std::vector<Tick> ticks = scale_ticks(g.f_bottom(), g.f_top(), step);
  ASSERT_FALSE(ticks.empty());
  // The first tick may lie at or below the view's bottom, while the last one stays within the
  // view, less than one minor step of 200 Hz from its top.
  EXPECT_LE(ticks.front().hz, g.f_bottom());
  EXPECT_LE(ticks.back().hz, g.f_top());
  EXPECT_GT(ticks.back().hz + 200.0, g.f_top());
  int majors = 0;
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_NEAR(ticks[i].hz - ticks[i - 1].hz, 200.0, 1e-6);
    if (ticks[i].major) {
      ++majors;
      EXPECT_NEAR(std::fmod(ticks[i].hz, 1000.0), 0.0, 1e-3);
    }
  }
  // The majors are 7020 to 7028 kHz. The loop starts at the second tick, so a major on the first
  // one, below the view, would not be counted.
  EXPECT_EQ(majors, 9);  // 9450 Hz of view
}

// So far out that a minor step no longer changes the frequency (a hand-edited centre of
// 1e300 Hz): each tick is a frequency of its own, and their count follows the view's height.
TEST(ScaleTicks, AStepThatNoLongerAdvancesEndsTheTicks) {
  const double centre = 1e300;
  const double half = 1e286;  // a few of the doubles' steps there
  // Doubles near 1e300 are about 1.5e284 apart, so adding a minor step of 200 Hz gives back the
  // same number. A loop that only waited to pass the top would never end.
  const std::vector<Tick> ticks = scale_ticks(centre - half, centre + half, tick_step(15.0));
  ASSERT_FALSE(ticks.empty());
  EXPECT_LE(ticks.size(), 4u);
  // Looks for a neighbour that does not rise; reaching the end means that the frequencies strictly
  // increase, with no duplicates.
  EXPECT_EQ(std::adjacent_find(ticks.begin(), ticks.end(),
                               [](const Tick& a, const Tick& b) { return b.hz <= a.hz; }),
            ticks.end());
}

// A step of 1000 Hz gives whole kHz and a smaller one two decimals, trailing zero included.
// Relative labels are in whole hertz: an offset of 0.4 Hz rounds to "0" and carries no sign.
TEST(TickLabel, KhzWithDecimalsBelowAKilohertzStepOrTheSignedOffset) {
  EXPECT_EQ(tick_label(7024000.0, 1000.0, false, 7024180.0), "7024");
  EXPECT_EQ(tick_label(7025000.0, 1000.0, false, 7024180.0), "7025");
  EXPECT_EQ(tick_label(7024150.0, 50.0, false, 7024180.0), "7024.15");
  EXPECT_EQ(tick_label(7024500.0, 500.0, false, 7024180.0), "7024.50");
  EXPECT_EQ(tick_label(7024180.4, 50.0, true, 7024180.0), "0");
  EXPECT_EQ(tick_label(7024181.0, 1000.0, true, 7024180.0), "+1");
  EXPECT_EQ(tick_label(7025180.0, 1000.0, true, 7024180.0), "+1000");
  EXPECT_EQ(tick_label(7023180.0, 1000.0, true, 7024180.0), "-1000");
}

// Labels as DejaVu Sans measures them at 11 points: digits 6.01 wide, glyphs from 1 to 10
// points below the box's top.
TickLabelMetrics measured(float width) {
  return TickLabelMetrics{.width = width, .height = 11.0f, .ink_top = 1.0f, .ink_bottom = 10.0f};
}

// A short label is centred on its tick: the middle of its ink is 5.5 points below the box's top,
// hence 300 - 5.5 = 294.5. A wider one stands on the tick at 300 - 11 = 289, with its ink from 290
// to 299. Minor ticks 12 points apart put the next line at 288, clear of the ink; at 9.6 it falls
// at 290.4 and would cross it, so the widest label moves 5 points right.
TEST(TickLabelPlace, BesideItsTickWhenItFitsElseClearOfEveryTickLine) {
  const CentralLayout g = geometry();  // x1 = 1360, the scale from 914
  const float y = 300.0f;
  const Rect box{917.0f, 280.0f, 933.0f, 320.0f};  // a receive marker round the tick
  const Rect rx_line{914.0f, 299.25f, 936.0f, 300.75f};
  const Rect off_view{918.0f, 62.0f, 976.0f, 82.0f};  // the red box at the panel's top
  const struct {
    const char* name;
    const char* label;
    float width;
    float minor_px;
    std::vector<Rect> avoid;
    float tick_y;
    std::optional<Point> at;
  } cases[] = {
      {"whole kHz, as ever", "7024", 24.05f, 13.3f, {}, y, Point{1360.0f - 380.0f - 24.05f, 294.5f}},
      {"five whole kHz digits", "14025", 30.06f, 13.3f, {}, y,
       Point{1360.0f - 380.0f - 30.06f, 294.5f}},
      {"a signed offset, above its tick right of the minor ones", "+10000", 37.98f, 13.3f, {}, y,
       Point{1360.0f - 378.0f - 37.98f, 289.0f}},
      {"two decimals at 10.4 Hz per point", "7024.15", 39.08f, 9.6f, {box, rx_line}, y,
       Point{1360.0f - 378.0f - 39.08f, 289.0f}},
      {"five digits and two decimals, the minor ticks far enough apart", "28025.20", 45.09f,
       12.0f, {}, y, Point{1360.0f - 378.0f - 45.09f, 289.0f}},
      {"five digits and two decimals, the minor ticks close: over the bars' column", "28025.20",
       45.09f, 9.6f, {}, y, Point{1360.0f - 373.0f - 45.09f, 289.0f}},
      {"under the red box of a receive frequency out of view", "7024", 24.05f, 13.3f,
       {off_view}, 72.0f, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Point> at =
        tick_label_place(g, c.tick_y, c.minor_px, measured(c.width), c.avoid);
    // An expected nullopt means that the label is left out: around y = 72 the red box, which
    // reaches x = 976, covers every place that a "7024" could take.
    ASSERT_EQ(at.has_value(), c.at.has_value());
    if (!at) continue;
    EXPECT_FLOAT_EQ(at->x, c.at->x);
    EXPECT_FLOAT_EQ(at->y, c.at->y);
  }
}

// The region is a zero-based index, and the view's top frequency comes before its bottom one.
// Segments are returned whole, not cut to the view: the digital one ends at 7045 kHz although the
// view stops at 7040.
TEST(BandBars, TheSegmentsOfTheChosenRegionThatReachIntoTheView) {
  const std::vector<BandBar> r1 = band_bars(0, 7040000.0, 7030000.0);
  ASSERT_EQ(r1.size(), 2u);
  EXPECT_EQ(r1[0].kind, SegmentKind::Cw);
  EXPECT_EQ(r1[1].kind, SegmentKind::Digital);
  EXPECT_EQ(r1[1].start_hz, 7035000.0);
  EXPECT_EQ(r1[1].end_hz, 7045000.0);
  // Region 3 has its digital segment from 7025 kHz.
  EXPECT_EQ(band_bars(2, 7030000.0, 7026000.0).front().kind, SegmentKind::Digital);
  EXPECT_TRUE(band_bars(0, 5010000.0, 5000000.0).empty());
  const CentralLayout g = geometry(7035000.0);
  // The cut to the view happens here, when a segment becomes a rectangle.
  const Rect bar = band_bar_rect(g, r1[0]);
  EXPECT_EQ(bar.x0, 1360.0f - 377.0f);
  EXPECT_EQ(bar.x1, 1360.0f - 373.0f);
  EXPECT_EQ(bar.y1, g.panel.y1);  // the CW segment runs past the view's bottom
  EXPECT_FLOAT_EQ(bar.y0, g.y_of(7035000.0));
  EXPECT_EQ(band_bar_colour(SegmentKind::Beacon), rgb(150, 60, 200));
}

// A 300 Hz filter is 20 points tall at 15 Hz per point but only 1.5 at 200. The waterfall then
// drops the band, while the scale's box grows to 4 points so that the marker stays visible.
TEST(ReceiveMarker, PassbandOnTheWaterfallOnlyWhenThreePointsTallAndTheBoxAtLeastFour) {
  const CentralLayout g = geometry();
  const std::optional<Rect> band = waterfall_passband(g, 7024180.0, 300.0f);
  ASSERT_TRUE(band.has_value());
  EXPECT_NEAR(band->y1 - band->y0, 20.0f, 1e-3);
  EXPECT_EQ(band->x1, g.scale.x0);
  const CentralLayout wide = geometry(7024180.0, 200.0);
  EXPECT_FALSE(waterfall_passband(wide, 7024180.0, 300.0f).has_value());
  const Rect box = scale_passband(wide, 7024180.0, 300.0f);
  EXPECT_EQ(box.y1 - box.y0, 4.0f);
  EXPECT_EQ(box.x0, g.scale.x0 + 3.0f);
  EXPECT_EQ(box.x1, g.scale.x0 + 19.0f);
}

TEST(ReceiveMarker, OffViewTheRedBoxPointsUpOrDown) {
  const CentralLayout g = geometry();
  EXPECT_TRUE(rx_in_view(g, 7024180.0));
  EXPECT_FALSE(rx_in_view(g, g.f_top() + 1.0));
  const OffViewMarker up = off_view_marker(g, true);
  // The middle between the scale's left edge and x = 988, less 4 points: (914 + 988) / 2 - 4 =
  // 947. The box thus spans 918 to 976, the same red box that the label placement test avoids.
  const float cx = (g.scale.x0 + 1360.0f - 372.0f) / 2.0f - 4.0f;
  EXPECT_EQ(up.box, (Rect{cx - 29.0f, g.panel.y0 + 2.0f, cx + 29.0f, g.panel.y0 + 22.0f}));
  EXPECT_EQ(up.text_centre, (Point{cx + 6.0f, g.panel.y0 + 12.0f}));
  // Screen y grows downwards, so a tip pointing up has the smaller y.
  EXPECT_LT(up.arrow[2].y, up.arrow[0].y);  // the tip above the base
  const OffViewMarker down = off_view_marker(g, false);
  EXPECT_EQ(down.box.y1, g.panel.y1 - 2.0f);
  EXPECT_GT(down.arrow[2].y, down.arrow[0].y);
}

// Stands in for the toolkit's text measurement: 6 points a character and 12 tall, whatever the
// font.
Point text_box(std::string_view text, PanelFont) {
  return Point{6.0f * static_cast<float>(text.size()), 12.0f};
}

// The scale shows the receive marker or, off the view, the box that points to it, never both;
// the tick labels keep clear of whichever it shows, and the pointer's line is drawn only where
// it is given.
TEST(LayOutScale, TheMarkerOrTheOffViewBoxAndTheLabelsClearOfIt) {
  const CentralLayout g = geometry();
  const struct {
    const char* name;
    double rx_hz;
    std::optional<float> pointer_y;
    bool marker;
    std::optional<bool> off_view_up;
  } cases[] = {
      {"in view", 7024180.0, 300.0f, true, std::nullopt},
      {"above the view", g.f_top() + 500.0, std::nullopt, false, true},
      {"below the view", g.f_bottom() - 500.0, 420.0f, false, false},
  };
  // One object serves all the cases on purpose: each call must clear what the previous one left,
  // such as the passband and the pointer's line of the first case when the second has neither.
  ScaleLayout out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lay_out_scale(out, g, ScaleOptions{.rx_hz = c.rx_hz, .pointer_y = c.pointer_y}, text_box,
                  [](std::string_view label) { return measured(6.01f * label.size()); });
    EXPECT_EQ(out.passband.has_value(), c.marker);
    EXPECT_EQ(out.rx_line.has_value(), c.marker);
    ASSERT_EQ(out.off_view.has_value(), c.off_view_up.has_value());
    if (out.off_view) {
      EXPECT_EQ(out.off_view->up, *c.off_view_up);
    }
    EXPECT_EQ(out.pointer_line.has_value(), c.pointer_y.has_value());
    // Exactly one of the two is set, as checked above, so the passband is read only when there is
    // no off-view box.
    const Rect avoid = out.off_view ? out.off_view->box : *out.passband;
    int labels = 0;
    for (const ScaleTickShape& t : out.ticks) {
      EXPECT_EQ(t.from.x, g.scale_columns.marker_x1);
      if (!t.label_at) continue;
      ++labels;
      // The glyphs' extent rather than the whole box, with the same 1 and 10 point limits as
      // measured().
      const Rect ink{t.label_at->x, t.label_at->y + 1.0f,
                     t.label_at->x + 6.01f * static_cast<float>(t.label.size()),
                     t.label_at->y + 10.0f};
      // Two rectangles overlap only when they do so on both axes; edges that merely touch are
      // accepted.
      EXPECT_FALSE(ink.x0 < avoid.x1 && avoid.x0 < ink.x1 && ink.y0 < avoid.y1 &&
                   avoid.y0 < ink.y1)
          << t.label;
    }
    // Without a minimum, a layout that placed no labels at all would pass the overlap check.
    EXPECT_GE(labels, 8);
  }
}

}  // namespace
}  // namespace koral
