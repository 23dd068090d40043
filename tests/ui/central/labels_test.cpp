#include "ui/central/labels.hpp"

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

CentralLayout geometry(double centre = 7024180.0, double hz_per_px = 15.0) {
  return test::demo_layout(centre, hz_per_px);
}

// The colour runs linearly from 7 dB to 32 dB and is held at both ends. Halfway, at 19.5 dB, red
// is 87.5 between 85 and 90 and comes out as 87, so fractions are cut off, not rounded. NaN takes
// the weak colour.
TEST(SnrColour, GreyWhenWeakBlueWhenStrongInBothThemes) {
  EXPECT_EQ(snr_colour(7.0f, true), rgb(85, 90, 100));
  EXPECT_EQ(snr_colour(-3.0f, true), rgb(85, 90, 100));
  EXPECT_EQ(snr_colour(32.0f, true), rgb(90, 175, 255));
  EXPECT_EQ(snr_colour(60.0f, true), rgb(90, 175, 255));
  EXPECT_EQ(snr_colour(19.5f, true), rgb(87, 132, 177));
  EXPECT_EQ(snr_colour(7.0f, false), rgb(230, 230, 230));
  EXPECT_EQ(snr_colour(32.0f, false), rgb(60, 140, 210));
  EXPECT_EQ(snr_colour(std::numeric_limits<float>::quiet_NaN(), true), rgb(85, 90, 100));
}

// Carries no call, candidate or verified flag of its own; a test that wants a label under the
// Verified filter has to set them.
DecoderSnapshot snapshot(double freq, std::uint64_t id = 1) {
  DecoderSnapshot d;
  d.freq_hz = freq;
  d.id = id;
  d.snr_db = 20.0f;
  d.wpm = 24.6f;
  return d;
}

// One entry per char, so the argument has to be plain ASCII.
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
  EXPECT_EQ(p[0].font, PanelFont::Call);
  d.cq = true;
  d.de = true;
  // With both flags set there is still one prefix, and CQ wins over DE.
  p = label_pieces(d, LabelFilter::Verified);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].text, "CQ ");
  EXPECT_EQ(p[0].ink, LabelInk::Prefix);
  d.cq = false;
  EXPECT_EQ(label_pieces(d, LabelFilter::Verified)[0].text, "DE ");

  d.de = false;
  // Four candidates, of which three are shown: the leading one bright, the others dim, each after
  // the first set off by 6 points.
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
  // best_call and verified are still set here, so this filter draws on the candidates alone.
  d.candidates.clear();
  EXPECT_TRUE(label_pieces(d, LabelFilter::All).empty());

  // 30 characters, the last three spaces: characters 9 to 27.
  d.text = text_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0   ");
  // Set so that the missing prefix below is the Raw filter's doing. Of the 30 characters, eight go
  // at the front and the three spaces at the end, which leaves 19.
  d.cq = true;
  p = label_pieces(d, LabelFilter::Raw);
  ASSERT_EQ(p.size(), 1u);  // no prefix
  EXPECT_EQ(p[0].text, "IJKLMNOPQRSTUVWXYZ0");
  EXPECT_EQ(p[0].font, PanelFont::Raw);
  d.text = text_of("      ");
  EXPECT_TRUE(label_pieces(d, LabelFilter::Raw).empty());
}

// The box is the text height plus 2, here 16. Around 300 it spans 292 to 308. Around 63 it would
// start at 55, above the limit of 61 (panel top plus 1), so it is pushed down; its middle is then
// 69, no longer level with the circle, and a leader joins the two.
TEST(PlaceLabel, CentredOnItsCircleOrHeldDownByThePanelTop) {
  const LabelPlace middle = place_label(300.0f, 14.0f, 60.0f);
  EXPECT_EQ(middle.top, 292.0f);
  EXPECT_EQ(middle.bottom, 308.0f);
  EXPECT_FALSE(middle.leader);
  const LabelPlace held = place_label(63.0f, 14.0f, 60.0f);
  EXPECT_EQ(held.top, 61.0f);
  EXPECT_EQ(held.mid, 69.0f);
  EXPECT_TRUE(held.leader);
}

// Every byte is 7 points wide whatever the font; only the height depends on it.
Point fake_measure(std::string_view text, PanelFont font) {
  const float size = font == PanelFont::Call ? 13.5f : font == PanelFont::Tag ? 11.0f : 13.0f;
  return Point{7.0f * static_cast<float>(text.size()), size};
}

TEST(LayoutLabels, FromTheHighestFrequencyDownWithBoxesTagsAndLeaders) {
  const CentralLayout g = geometry();
  // Deliberately not in display order. The view's top is 7024180 + 315 * 15 = 7028905 Hz; the
  // fourth decoder lies 3 points below it and the fifth 11 points above.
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
  // snapshot is an index into the decoder list passed in, not the decoder's id.
  EXPECT_EQ(labels[0].snapshot, 3u);
  EXPECT_EQ(labels[3].snapshot, 0u);  // 5 Hz apart: both, the lower painted last
  EXPECT_EQ(labels[2].snapshot, 1u);

  const LabelLayout& top = labels[0];
  EXPECT_TRUE(top.leader.has_value());  // 3 points below the top edge
  EXPECT_EQ(top.box.y0, g.panel.y0 + 1.0f);

  const LabelLayout& rx = labels[1];
  EXPECT_TRUE(rx.at_rx);
  EXPECT_FALSE(labels[0].at_rx);
  EXPECT_EQ(rx.centre, (Point{1360.0f - 362.0f, g.y_of(7024180.0)}));
  EXPECT_EQ(rx.box.x0, 1360.0f - 348.0f);
  // Five characters make 35 points, plus 2 of padding on each side: the box runs from 1012 to 1051
  // and the text starts at 1014.
  EXPECT_EQ(rx.box.x1, 1360.0f - 348.0f + 7.0f * 5.0f + 4.0f);  // "QX3AB"
  EXPECT_EQ(rx.text_at, (Point{1360.0f - 346.0f, rx.box.y0 + 1.0f}));
  ASSERT_TRUE(rx.active.has_value());
  EXPECT_EQ((*rx.active)[0].x, rx.box.x1 + 4.0f);
  ASSERT_EQ(rx.tags.size(), 2u);
  EXPECT_EQ(rx.tags[0].text, "QRL?");
  // The first tag leaves 10 more points for the active mark standing between it and the box.
  EXPECT_EQ(rx.tags[0].box.x0, rx.box.x1 + 4.0f + 10.0f);
  // The report came in as "5NN"; the tag shows each N as a 9.
  EXPECT_EQ(rx.tags[1].text, "599");
  EXPECT_EQ(rx.tags[1].box.x0, rx.tags[0].box.x1 + 4.0f);

  // The same vector is passed again and its old contents are replaced, not added to.
  layout_labels(labels, d, g,
                LabelOptions{.show599 = false, .rx_hz = 7024180.0, .filter_bw = 300.0f},
                fake_measure);
  ASSERT_EQ(labels[1].tags.size(), 1u);  // the report's tag only with show599
  EXPECT_EQ(labels[1].tags[0].text, "QRL?");
}

TEST(LayoutLabels, ACircleWithoutLabelStillHitsAndGetsItsTooltip) {
  const CentralLayout g = geometry();
  std::vector<DecoderSnapshot> d{snapshot(7024000.0, 1), snapshot(7024005.0, 2)};
  d[1].verified = true;
  d[1].best_call = "QX7MZT";
  std::vector<LabelLayout> labels;
  layout_labels(labels, d, g, LabelOptions{.rx_hz = 7030000.0}, fake_measure);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_TRUE(labels[1].pieces.empty());  // the lower one has no label
  // The two frequencies are 5 Hz apart, a third of a point, so this spot lies well inside both
  // circles.
  const Point between{labels[0].centre.x, (labels[0].centre.y + labels[1].centre.y) / 2.0f};
  // Both circles are within 7 points: the one painted last, the lower frequency, wins.
  EXPECT_EQ(label_hit(labels, between), 7024000.0);
  EXPECT_EQ(tooltip_target(labels, between), 0u);
  // The box edge itself still counts as a hit, one point further does not. The frequency is that
  // of the upper decoder, which owns the box.
  EXPECT_EQ(label_hit(labels, Point{labels[0].box.x1, labels[0].box.y0}), 7024005.0);
  EXPECT_EQ(label_hit(labels, Point{labels[0].box.x1 + 1.0f, labels[0].box.y0}), std::nullopt);
  // Exactly 7 points from the centre is already outside the circle, and the box begins only 14
  // points from it.
  EXPECT_EQ(tooltip_target(labels, Point{labels[0].centre.x + 7.0f, labels[0].centre.y}),
            std::nullopt);
}

TEST(AnchorLabels, ALabelStaysUntilItsDecoderHasMovedMoreThanADetectionBin) {
  constexpr double BIN = 23.4375;  // a waterfall bin at 96 kHz; a detection bin is two
  LabelAnchors anchors;
  std::vector<double> shown;
  const auto frame = [&](std::vector<DecoderSnapshot> d, std::uint64_t pipeline = 1) {
    anchor_labels(anchors, d, BIN, pipeline, shown);
    return shown;
  };
  const double f = 7024000.0;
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

// shown_hz runs parallel to the decoder list. The circle is drawn at 7024020 Hz, yet a click on it
// returns the decoder's own 7024000 Hz.
TEST(LayoutLabels, CirclesAndLabelsStandWhereTheyAreShownAndTuneToTheFrequency) {
  const CentralLayout g = geometry();
  std::vector<DecoderSnapshot> d{snapshot(7024000.0, 1)};
  d[0].verified = true;
  d[0].best_call = "QX7MZT";
  const std::vector<double> shown{7024020.0};
  std::vector<LabelLayout> labels;
  layout_labels(labels, d, g, LabelOptions{.rx_hz = 7030000.0, .shown_hz = shown}, fake_measure);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].centre.y, g.y_of(7024020.0));
  EXPECT_EQ(label_hit(labels, labels[0].centre), 7024000.0);
}

TEST(Tooltip, HeaderThenTheRecentTextAndABoxKeptInsideThePanel) {
  DecoderSnapshot d = snapshot(7024180.0);
  d.snr_db = 18.4f;
  d.text = text_of("  CQ TEST QX7MZT  ");
  EXPECT_EQ(tooltip_text(d), "7 024.180 kHz   25 WPM   SNR 18 dB\nCQ TEST QX7MZT");
  std::string long_text(200, 'E');
  // Marks the oldest character: only the last 160 of the 200 are kept, so the A must be gone.
  long_text[0] = 'A';
  d.text = text_of(long_text);
  EXPECT_EQ(tooltip_text(d).substr(tooltip_text(d).find('\n') + 1), std::string(160, 'E'));

  // The box starts 14 points right of and 8 below the pointer, and is 8 larger than the text each
  // way: 114 + 208 = 322 and 108 + 48 = 156.
  const Rect free = tooltip_box(Point{100.0f, 100.0f}, Point{200.0f, 40.0f}, 1360.0f, 690.0f);
  EXPECT_EQ(free, (Rect{114.0f, 108.0f, 322.0f, 156.0f}));
  // Unmoved, it would end at 1522 by 736; it is shifted back inside the panel at its full size,
  // not shrunk.
  const Rect corner = tooltip_box(Point{1300.0f, 680.0f}, Point{200.0f, 40.0f}, 1360.0f, 690.0f);
  EXPECT_EQ(corner.x1, 1360.0f);
  EXPECT_EQ(corner.y1, 690.0f);
  EXPECT_EQ(corner.x1 - corner.x0, 208.0f);
  EXPECT_EQ(corner.y1 - corner.y0, 48.0f);
}

}  // namespace
}  // namespace koral
