/*
 * Checks the arithmetic behind the frequency scale: tick steps and labels, band bars, decoder
 * labels, tooltips and the receive marker. No GUI is needed, since text sizes come from made-up
 * measurements, and the expected positions can therefore be worked out by hand. Most tests build a
 * geometry from the same panel and slice and compare the rectangles that come back. The decoder
 * label tests go from snapshots to a layout and then ask that layout what lies under a point, so
 * the order of its entries matters as much as their places.
 */
#include "ui/frequency_scale.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace koral {
namespace {

// A panel 1360 points wide below a 60-point-high toolbar, on the demonstration slice.
constexpr Slice DEMO_SLICE{.span = 96000.0, .centre = 7030000.0, .lo = 6982000.0, .hi = 7078000.0};
// Left, top, right and bottom. The height is 690 - 60 = 630 points, which at 15 Hz a point shows
// 9450 Hz. Many expected x values below are distances from the right edge at 1360.
constexpr Rect PANEL{0.0f, 60.0f, 1360.0f, 690.0f};

// With the defaults the view runs from 7019455 to 7028905 Hz, 4725 Hz either side of the centre,
// the higher frequencies at the top.
PanelGeometry geometry(double centre = 7024180.0, double hz_per_px = 15.0) {
  return panel_geometry(PANEL, centre, hz_per_px, DEMO_SLICE);
}

TEST(FormatKhz, SpacesTheThousandsAndKeepsThreeDecimals) {
  // One space goes in before the last three whole digits, and no second one: 1234567 kHz reads
  // "1234 567". A negative value that rounds to zero loses its sign, and NaN reads as zero.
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

TEST(TickStep, TheFirstStepAtLeast48PointsApart) {
  const struct {
    double hz_per_px;
    double step;
  } cases[] = {{15.0, 1000.0},    {1.0, 50.0},        {0.2, 10.0},       {10.0, 500.0},
               {1000.0, 50000.0}, {1100.0, 100000.0}, {5000.0, 100000.0}};
  for (const auto& c : cases) EXPECT_EQ(tick_step(c.hz_per_px), c.step) << c.hz_per_px;
}

TEST(ScaleTicks, MinorTicksEveryFifthOfTheStepMajorOnTheStep) {
  const PanelGeometry g = geometry();
  const double step = tick_step(15.0);
  const std::vector<Tick> ticks = scale_ticks(g.f_bottom(), g.f_top(), step);
  ASSERT_FALSE(ticks.empty());
  // The first tick may lie just below the view: here it is 7019400 Hz for a bottom edge at
  // 7019455. The last, 7028800 Hz, stays inside, and one more minor step of 200 Hz would pass the
  // top.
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
  // The major ticks are the whole kHz from 7020 to 7028. The loop starts at the second tick, which
  // loses none of them because the first is a minor one.
  EXPECT_EQ(majors, 9);  // 9450 Hz of view
}

// So far out that a minor step no longer changes the frequency (a hand-edited centre of
// 1e300 Hz): each tick is a frequency of its own, and their count follows the view's height.
TEST(ScaleTicks, AStepThatNoLongerAdvancesEndsTheTicks) {
  const double centre = 1e300;
  const double half = 1e286;  // a few of the doubles' steps there
  // Near 1e300, adding 200 Hz gives the same double back, so a loop that only waited to pass the
  // top edge would never end.
  const std::vector<Tick> ticks = scale_ticks(centre - half, centre + half, tick_step(15.0));
  ASSERT_FALSE(ticks.empty());
  EXPECT_LE(ticks.size(), 4u);
  // Looks for a tick that is not above the one before it; reaching the end means that they rise
  // strictly, with no duplicates.
  EXPECT_EQ(std::adjacent_find(ticks.begin(), ticks.end(),
                               [](const Tick& a, const Tick& b) { return b.hz <= a.hz; }),
            ticks.end());
}

TEST(TickLabel, KhzWithDecimalsBelowAKilohertzStepOrTheSignedOffset) {
  // A step of 1000 Hz gives whole kHz, a smaller one two decimals. Offsets are in Hz whatever the
  // step and rounded to whole Hz, so 0.4 Hz reads "0" without a sign.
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
  // The ink is the part of the box that glyphs really cover. It matters because labels are centred
  // by their ink: (1 + 10) / 2 = 5.5 points below the box's top.
  return TickLabelMetrics{.width = width, .height = 11.0f, .ink_top = 1.0f, .ink_bottom = 10.0f};
}

TEST(TickLabelPlace, BesideItsTickWhenItFitsElseClearOfEveryTickLine) {
  const PanelGeometry g = geometry();  // x1 = 1360, wr = 914
  const float y = 300.0f;
  const Rect box{917.0f, 280.0f, 933.0f, 320.0f};  // a receive marker round the tick
  const Rect rx_line{914.0f, 299.25f, 936.0f, 300.75f};
  const Rect off_view{918.0f, 62.0f, 976.0f, 82.0f};  // the red box at the panel's top
  // The expected point is the text's top left corner, so each x is a fixed right edge less the
  // width: 380 points from the panel's right beside the tick, 378 above it, 373 over the bars'
  // column. Beside the tick the ink is centred on it, 294.5 + 5.5 = 300; above it the box ends on
  // the tick, 289 + 11 = 300.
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
    // An empty result means that the tick gets no label at all. The test stops here on a mismatch,
    // so the expected point is there to be read below.
    ASSERT_EQ(at.has_value(), c.at.has_value());
    if (!at) continue;
    EXPECT_FLOAT_EQ(at->x, c.at->x);
    EXPECT_FLOAT_EQ(at->y, c.at->y);
  }
}

TEST(BandBars, TheSegmentsOfTheChosenRegionThatReachIntoTheView) {
  // The region is an index from 0, so 0 means region 1 and 2 means region 3. The upper frequency
  // comes before the lower.
  const std::vector<BandBar> r1 = band_bars(0, 7040000.0, 7030000.0);
  ASSERT_EQ(r1.size(), 2u);
  EXPECT_EQ(r1[0].kind, SegmentKind::Cw);
  EXPECT_EQ(r1[1].kind, SegmentKind::Digital);
  EXPECT_EQ(r1[1].start_hz, 7035000.0);
  // A segment keeps its own ends even where the view cuts it: this one reaches 7045 kHz though the
  // view stops at 7040. The cutting is done when the bar's rectangle is made.
  EXPECT_EQ(r1[1].end_hz, 7045000.0);
  // Region 3 has its digital segment from 7025 kHz.
  EXPECT_EQ(band_bars(2, 7030000.0, 7026000.0).front().kind, SegmentKind::Digital);
  EXPECT_TRUE(band_bars(0, 5010000.0, 5000000.0).empty());
  const PanelGeometry g = geometry(7035000.0);
  const Rect bar = band_bar_rect(g, r1[0]);
  EXPECT_EQ(bar.x0, 1360.0f - 377.0f);
  EXPECT_EQ(bar.x1, 1360.0f - 373.0f);
  EXPECT_EQ(bar.y1, g.y1);  // the CW segment runs past the view's bottom
  // Higher frequencies lie further up, so the segment's upper end gives the bar's top.
  EXPECT_FLOAT_EQ(bar.y0, g.y_of(7035000.0));
  EXPECT_EQ(band_bar_colour(SegmentKind::Beacon), rgb(150, 60, 200));
}

TEST(SnrColour, GreyWhenWeakBlueWhenStrongInBothThemes) {
  // The colour runs evenly from grey at 7 dB to blue at 32 dB and stays at the end colour beyond
  // either. At 19.5 dB, halfway, the parts 87.5, 132.5 and 177.5 are cut to 87, 132 and 177. NaN
  // takes the grey of a weak signal.
  EXPECT_EQ(snr_colour(7.0f, true), rgb(85, 90, 100));
  EXPECT_EQ(snr_colour(-3.0f, true), rgb(85, 90, 100));
  EXPECT_EQ(snr_colour(32.0f, true), rgb(90, 175, 255));
  EXPECT_EQ(snr_colour(60.0f, true), rgb(90, 175, 255));
  EXPECT_EQ(snr_colour(19.5f, true), rgb(87, 132, 177));
  EXPECT_EQ(snr_colour(7.0f, false), rgb(230, 230, 230));
  EXPECT_EQ(snr_colour(32.0f, false), rgb(60, 140, 210));
  EXPECT_EQ(snr_colour(std::numeric_limits<float>::quiet_NaN(), true), rgb(85, 90, 100));
}

// Neither verified nor given a call, so under the default label filter it is a circle without a
// label until a test fills those in. Tests with several decoders pass different ids, since anchors
// are kept by id.
DecoderSnapshot snapshot(double freq, std::uint64_t id = 1) {
  DecoderSnapshot d;
  d.freq_hz = freq;
  d.id = id;
  d.snr_db = 20.0f;
  d.wpm = 24.6f;
  return d;
}

// For ASCII only: each byte becomes one character.
std::vector<TextEntry> text_of(std::string_view s) {
  std::vector<TextEntry> out;
  for (const char c : s) out.push_back(TextEntry{static_cast<char32_t>(c), 10.0f});
  return out;
}

TEST(LabelPieces, ByTheLabelFilter) {
  DecoderSnapshot d = snapshot(7024180.0);
  d.candidates = {{"QX7MZT", 1}};
  d.best_call = "QX7MZT";
  EXPECT_TRUE(label_pieces(d, LabelFilter::Verified).empty());  // counted once
  d.candidates[0].count = 2;
  d.verified = true;
  std::vector<LabelPiece> p = label_pieces(d, LabelFilter::Verified);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].text, "QX7MZT");
  EXPECT_EQ(p[0].font, LabelFont::Call);
  d.cq = true;
  d.de = true;
  p = label_pieces(d, LabelFilter::Verified);
  // With both CQ and DE set, only CQ is shown. The prefix is a piece of its own that carries its
  // trailing space.
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].text, "CQ ");
  EXPECT_EQ(p[0].ink, LabelInk::Prefix);
  d.cq = false;
  EXPECT_EQ(label_pieces(d, LabelFilter::Verified)[0].text, "DE ");

  d.de = false;
  // Four candidates, of which the first three are shown in the order given: bright when counted
  // more than once, dim when counted once. The 6-point gap comes before each but the first.
  d.candidates = {{"QX7MZT", 3}, {"QJ8WVN", 1}, {"QA1AA", 1}, {"QB2BB", 1}};
  p = label_pieces(d, LabelFilter::All);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].ink, LabelInk::Bright);
  EXPECT_EQ(p[1].ink, LabelInk::Dim);
  EXPECT_EQ(p[2].text, "QA1AA");
  EXPECT_EQ(p[2].ink, LabelInk::Dim);
  EXPECT_EQ(p[0].space_before, 0.0f);
  EXPECT_EQ(p[1].space_before, 6.0f);
  EXPECT_EQ(p[2].space_before, 6.0f);
  d.candidates.clear();
  EXPECT_TRUE(label_pieces(d, LabelFilter::All).empty());

  // 30 characters, the last three spaces: characters 9 to 27.
  d.text = text_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0   ");
  d.cq = true;
  p = label_pieces(d, LabelFilter::Raw);
  ASSERT_EQ(p.size(), 1u);  // no prefix
  // Consistent with taking the last 22 characters and then trimming the three blanks, which leaves
  // 19. Trimming first would have let the text begin further back, at F.
  EXPECT_EQ(p[0].text, "IJKLMNOPQRSTUVWXYZ0");
  EXPECT_EQ(p[0].font, LabelFont::Raw);
  d.text = text_of("      ");
  EXPECT_TRUE(label_pieces(d, LabelFilter::Raw).empty());
}

TEST(PlaceLabel, CentredOnItsCircleOrHeldDownByThePanelTop) {
  // The box is the text's height plus a point above and below: 14 + 2 = 16, so 292 to 308 round
  // 300.
  const LabelPlace middle = place_label(300.0f, 14.0f, 60.0f);
  EXPECT_EQ(middle.top, 292.0f);
  EXPECT_EQ(middle.bottom, 308.0f);
  EXPECT_FALSE(middle.leader);
  // Centred on 63 the box would start at 55, above the panel's top at 60. It is held at 61
  // instead, its middle falls to 69, and a leader joins it to the circle it no longer stands
  // beside.
  const LabelPlace held = place_label(63.0f, 14.0f, 60.0f);
  EXPECT_EQ(held.top, 61.0f);
  EXPECT_EQ(held.mid, 69.0f);
  EXPECT_TRUE(held.leader);
}

// Seven points a character whatever the font, so "QX3AB" is 35 wide; only the height depends on
// the font.
Point fake_measure(std::string_view text, LabelFont font) {
  const float size = font == LabelFont::Call ? 13.5f : font == LabelFont::Tag ? 11.0f : 13.0f;
  return Point{7.0f * static_cast<float>(text.size()), size};
}

TEST(LayoutLabels, FromTheHighestFrequencyDownWithBoxesTagsAndLeaders) {
  const PanelGeometry g = geometry();
  // Listed from the lowest frequency up, the reverse of the order expected from the layout. The
  // first two are 5 Hz apart, the fourth is 3 points below the panel's top and the fifth 11 points
  // above it.
  std::vector<DecoderSnapshot> d{snapshot(7024000.0, 1), snapshot(7024005.0, 2),
                                 snapshot(7024180.0, 3), snapshot(g.f_top() - 3.0 * 15.0, 4),
                                 snapshot(g.f_top() + 11.0 * 15.0, 5)};
  for (DecoderSnapshot& s : d) {
    s.verified = true;
    s.best_call = "QX" + std::to_string(s.id) + "AB";
    s.candidates = {{*s.best_call, 2}};
  }
  d[2].active = true;
  d[2].qrl = true;
  d[2].report = "5NN";
  std::vector<LabelLayout> labels;
  layout_labels(labels, d, g, LabelOptions{.rx_hz = 7024180.0, .filter_bw = 300.0f}, fake_measure);
  // The decoder 11 points above the panel is left out; the rest from the top down.
  ASSERT_EQ(labels.size(), 4u);
  // The snapshot field is an index into the list passed in, not a decoder's id: 3 is the decoder
  // with id 4.
  EXPECT_EQ(labels[0].snapshot, 3u);
  EXPECT_EQ(labels[3].snapshot, 0u);  // 5 Hz apart: both, the lower painted last
  EXPECT_EQ(labels[2].snapshot, 1u);

  const LabelLayout& top = labels[0];
  EXPECT_TRUE(top.leader.has_value());  // 3 points below the top edge
  EXPECT_EQ(top.box.y0, g.y0 + 1.0f);

  const LabelLayout& rx = labels[1];
  EXPECT_TRUE(rx.at_rx);
  EXPECT_FALSE(labels[0].at_rx);
  EXPECT_EQ(rx.centre, (Point{1360.0f - 362.0f, g.y_of(7024180.0)}));
  EXPECT_EQ(rx.box.x0, 1360.0f - 348.0f);
  // The text's width plus 2 points on each side: 35 + 4 = 39. The text itself therefore starts at
  // 348 - 2 = 346 points from the right edge.
  EXPECT_EQ(rx.box.x1, 1360.0f - 348.0f + 7.0f * 5.0f + 4.0f);  // "QX3AB"
  EXPECT_EQ(rx.text_at, (Point{1360.0f - 346.0f, rx.box.y0 + 1.0f}));
  ASSERT_TRUE(rx.active.has_value());
  EXPECT_EQ((*rx.active)[0].x, rx.box.x1 + 4.0f);
  ASSERT_EQ(rx.tags.size(), 2u);
  EXPECT_EQ(rx.tags[0].text, "QRL?");
  // The tags follow the active mark, which starts 4 points after the box and takes 10 more. Each
  // further tag starts 4 points after the one before it.
  EXPECT_EQ(rx.tags[0].box.x0, rx.box.x1 + 4.0f + 10.0f);
  // The report came in as 5NN; its tag writes it in figures.
  EXPECT_EQ(rx.tags[1].text, "599");
  EXPECT_EQ(rx.tags[1].box.x0, rx.tags[0].box.x1 + 4.0f);

  layout_labels(labels, d, g,
                LabelOptions{.show599 = false, .rx_hz = 7024180.0, .filter_bw = 300.0f},
                fake_measure);
  ASSERT_EQ(labels[1].tags.size(), 1u);  // the report's tag only with show599
  EXPECT_EQ(labels[1].tags[0].text, "QRL?");
}

TEST(LayoutLabels, ACircleWithoutLabelStillHitsAndGetsItsTooltip) {
  const PanelGeometry g = geometry();
  std::vector<DecoderSnapshot> d{snapshot(7024000.0, 1), snapshot(7024005.0, 2)};
  d[1].verified = true;
  d[1].best_call = "QX7MZT";
  std::vector<LabelLayout> labels;
  layout_labels(labels, d, g, LabelOptions{.rx_hz = 7030000.0}, fake_measure);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_TRUE(labels[1].pieces.empty());  // the lower one has no label
  // At 15 Hz a point, 5 Hz is a third of a point, so the two circles all but cover each other.
  const Point between{labels[0].centre.x, (labels[0].centre.y + labels[1].centre.y) / 2.0f};
  // Both circles are within 7 points: the one painted last, the lower frequency, wins.
  EXPECT_EQ(label_hit(labels, between), 7024000.0);
  // The tooltip follows the same rule as the click, but answers with the snapshot's index where
  // label_hit gives a frequency.
  EXPECT_EQ(tooltip_target(labels, between), 0u);
  // The label's box counts as part of its target, edges included: its right edge still hits, and
  // one point further on nothing does.
  EXPECT_EQ(label_hit(labels, Point{labels[0].box.x1, labels[0].box.y0}), 7024005.0);
  EXPECT_EQ(label_hit(labels, Point{labels[0].box.x1 + 1.0f, labels[0].box.y0}), std::nullopt);
  // Exactly 7 points from the centre is already outside the circle.
  EXPECT_EQ(tooltip_target(labels, Point{labels[0].centre.x + 7.0f, labels[0].centre.y}),
            std::nullopt);
}

TEST(AnchorLabels, ALabelStaysUntilItsDecoderHasMovedMoreThanADetectionBin) {
  constexpr double BIN = 23.4375;  // a waterfall bin at 96 kHz; a detection bin is two
  LabelAnchors anchors;
  std::vector<double> shown;
  // The anchors last from call to call, so the steps below form one sequence and each expected
  // value depends on those before it.
  const auto frame = [&](std::vector<DecoderSnapshot> d, std::uint64_t pipeline = 1) {
    anchor_labels(anchors, d, BIN, pipeline, shown);
    return shown;
  };
  const double f = 7024000.0;
  // Two bins are 46.875 Hz. The distance is measured from where the label is drawn, not from the
  // decoder's last frequency, so slow drift adds up until the label moves. After the move to
  // 47.875 Hz below f, a decoder 35.16 Hz below f is only 12.7 Hz from its label, which stays.
  // Decoder 2 returns one bin from its old place, yet gets a new anchor because the old one went
  // when it was missing.
  const struct {
    const char* name;
    std::vector<DecoderSnapshot> decoders;
    std::uint64_t pipeline;
    std::vector<double> shown;
  } steps[] = {
      {"first seen: at its frequency", {snapshot(f, 1), snapshot(7025000.0, 2)}, 1,
       {f, 7025000.0}},
      {"a bin up: still", {snapshot(f + BIN, 1), snapshot(7025000.0 - BIN, 2)}, 1,
       {f, 7025000.0}},
      {"two bins down from where it is drawn: still", {snapshot(f - 2.0 * BIN, 1)}, 1, {f}},
      {"beyond two bins: moved there", {snapshot(f - 2.0 * BIN - 1.0, 1)}, 1,
       {f - 2.0 * BIN - 1.0}},
      {"and stays there", {snapshot(f - 1.5 * BIN, 1)}, 1, {f - 2.0 * BIN - 1.0}},
      {"decoder 2 came back after it was gone: anchored anew",
       {snapshot(f - 1.5 * BIN, 1), snapshot(7025000.0 - BIN, 2)}, 1,
       {f - 2.0 * BIN - 1.0, 7025000.0 - BIN}},
      {"a new pipeline: the same ids are other decoders", {snapshot(f, 1)}, 2, {f}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(frame(step.decoders, step.pipeline), step.shown);
  }
}

TEST(LayoutLabels, CirclesAndLabelsStandWhereTheyAreShownAndTuneToTheFrequency) {
  const PanelGeometry g = geometry();
  std::vector<DecoderSnapshot> d{snapshot(7024000.0, 1)};
  d[0].verified = true;
  d[0].best_call = "QX7MZT";
  // One entry for each decoder, in the same order. Where a test leaves these out, as in the layout
  // test above, the circle stands at the decoder's own frequency.
  const std::vector<double> shown{7024020.0};
  std::vector<LabelLayout> labels;
  layout_labels(labels, d, g, LabelOptions{.rx_hz = 7030000.0, .shown_hz = shown}, fake_measure);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].centre.y, g.y_of(7024020.0));
  // The circle is drawn 20 Hz away from the signal, but a click on it gives the decoder's real
  // frequency, so the steadied drawing does not put the tuning off.
  EXPECT_EQ(label_hit(labels, labels[0].centre), 7024000.0);
}

TEST(Tooltip, HeaderThenTheRecentTextAndABoxKeptInsideThePanel) {
  DecoderSnapshot d = snapshot(7024180.0);
  d.snr_db = 18.4f;
  d.text = text_of("  CQ TEST QX7MZT  ");
  EXPECT_EQ(tooltip_text(d), "7 024.180 kHz   25 WPM   SNR 18 dB\nCQ TEST QX7MZT");
  std::string long_text(200, 'E');
  // Marks the beginning of the text: the tooltip keeps the last 160 of the 200 characters, so the
  // A must be gone.
  long_text[0] = 'A';
  d.text = text_of(long_text);
  EXPECT_EQ(tooltip_text(d).substr(tooltip_text(d).find('\n') + 1), std::string(160, 'E'));

  const Rect free = tooltip_box(Point{100.0f, 100.0f}, Point{200.0f, 40.0f}, 1360.0f, 690.0f);
  // The box starts 14 points right of the pointer and 8 below it, and adds 4 points round the
  // text: 200 + 8 wide and 40 + 8 high.
  EXPECT_EQ(free, (Rect{114.0f, 108.0f, 322.0f, 156.0f}));
  const Rect corner = tooltip_box(Point{1300.0f, 680.0f}, Point{200.0f, 40.0f}, 1360.0f, 690.0f);
  // Too near the corner, the box is pushed back until it touches the panel's edges; its size stays
  // the same.
  EXPECT_EQ(corner.x1, 1360.0f);
  EXPECT_EQ(corner.y1, 690.0f);
  EXPECT_EQ(corner.x1 - corner.x0, 208.0f);
  EXPECT_EQ(corner.y1 - corner.y0, 48.0f);
}

TEST(ReceiveMarker, PassbandOnTheWaterfallOnlyWhenThreePointsTallAndTheBoxAtLeastFour) {
  const PanelGeometry g = geometry();
  const std::optional<Rect> band = waterfall_passband(g, 7024180.0, 300.0f);
  ASSERT_TRUE(band.has_value());
  // 300 Hz at 15 Hz a point.
  EXPECT_NEAR(band->y1 - band->y0, 20.0f, 1e-3);
  EXPECT_EQ(band->x1, g.wr());
  // At 200 Hz a point the same passband is only 1.5 points tall: too thin for the waterfall, while
  // the box on the scale is widened to 4 points so that it can still be seen.
  const PanelGeometry wide = geometry(7024180.0, 200.0);
  EXPECT_FALSE(waterfall_passband(wide, 7024180.0, 300.0f).has_value());
  const Rect box = scale_passband(wide, 7024180.0, 300.0f);
  EXPECT_EQ(box.y1 - box.y0, 4.0f);
  EXPECT_EQ(box.x0, g.wr() + 3.0f);
  EXPECT_EQ(box.x1, g.wr() + 19.0f);
}

TEST(ReceiveMarker, OffViewTheRedBoxPointsUpOrDown) {
  const PanelGeometry g = geometry();
  EXPECT_TRUE(rx_in_view(g, 7024180.0));
  EXPECT_FALSE(rx_in_view(g, g.f_top() + 1.0));
  const OffViewMarker up = off_view_marker(g, true);
  // Midway between the waterfall's edge at 914 and 988, less 4, which is 947. The box then runs
  // from 918 to 976, the same rectangle that the tick label test avoids as off_view.
  const float cx = (g.wr() + 1360.0f - 372.0f) / 2.0f - 4.0f;
  EXPECT_EQ(up.box, (Rect{cx - 29.0f, g.y0 + 2.0f, cx + 29.0f, g.y0 + 22.0f}));
  EXPECT_EQ(up.text_centre, (Point{cx + 6.0f, g.y0 + 12.0f}));
  // Screen y grows downwards, so a smaller y is higher up. The third point of the arrow is its
  // tip.
  EXPECT_LT(up.arrow[2].y, up.arrow[0].y);  // the tip above the base
  const OffViewMarker down = off_view_marker(g, false);
  EXPECT_EQ(down.box.y1, g.y1 - 2.0f);
  EXPECT_GT(down.arrow[2].y, down.arrow[0].y);
}

}  // namespace
}  // namespace koral
