/*
 * Fixes the geometry of the central panel: where its areas and their inner columns lie, which area
 * a point belongs to, and how heights map to frequencies. Horizontal positions are measured from
 * the right edge, so the waterfall alone takes up a change in width. Heights go through two
 * separate mappings, the movable view for the main areas and the whole slice for the strip.
 */
#include "ui/central/layout.hpp"

#include <gtest/gtest.h>

#include "ui/central/demo_panel.hpp"
#include "ui/central/input.hpp"

namespace koral {
namespace {

using test::DEMO_SLICE;

CentralLayout layout() { return test::demo_layout(); }

TEST(CentralLayout, TheAreasFromTheRightEdgeAndTheirSharedEdges) {
  const CentralLayout p = layout();
  EXPECT_EQ(p.waterfall, (Rect{0.0f, 60.0f, 914.0f, 690.0f}));
  EXPECT_EQ(p.scale, (Rect{914.0f, 60.0f, 988.0f, 690.0f}));
  EXPECT_EQ(p.labels, (Rect{988.0f, 60.0f, 1228.0f, 690.0f}));
  EXPECT_EQ(p.separator, (Rect{1228.0f, 60.0f, 1232.0f, 690.0f}));
  EXPECT_EQ(p.strip, (Rect{1232.0f, 60.0f, 1360.0f, 690.0f}));
  EXPECT_EQ(p.strip_caption, (Rect{1232.0f, 60.0f, 1360.0f, 78.0f}));
  EXPECT_EQ(p.strip_picture, (Rect{1232.0f, 78.0f, 1360.0f, 690.0f}));
  // Neighbouring areas share an edge, and each shared x must give one fixed answer: 914 goes to
  // the waterfall on its left, 988 to the labels on its right. The separator owns only its inside,
  // since both its edges belong to its neighbours.
  const struct {
    float x;
    PanelArea area;
  } cases[] = {{0.0f, PanelArea::Waterfall}, {914.0f, PanelArea::Waterfall},
               {914.5f, PanelArea::Scale},   {988.0f, PanelArea::Labels},
               {1228.0f, PanelArea::Labels}, {1230.0f, PanelArea::None},
               {1232.0f, PanelArea::Strip},  {1360.0f, PanelArea::Strip}};
  for (const auto& c : cases) EXPECT_EQ(area_at(p, Point{c.x, 300.0f}), c.area) << c.x;
  EXPECT_EQ(area_at(p, Point{500.0f, 59.0f}), PanelArea::None);
}

// The columns inside the areas keep their places from the right edge when the window widens.
TEST(CentralLayout, TheColumnsInsideTheAreasFollowTheRightEdge) {
  for (const float x1 : {1360.0f, 960.0f, 1921.0f}) {
    SCOPED_TRACE(x1);
    const CentralLayout p = central_layout(Rect{0.0f, 60.0f, x1, 690.0f}, 7024180.0, 15.0,
                                           DEMO_SLICE);
    const ScaleColumns& s = p.scale_columns;
    // The waterfall's right edge, where the scale begins: 914 for the 1360-point panel.
    const float wr = x1 - 446.0f;
    EXPECT_EQ(s.passband_x0, wr + 3.0f);
    EXPECT_EQ(s.passband_x1, wr + 19.0f);
    EXPECT_EQ(s.marker_x1, wr + 22.0f);
    EXPECT_EQ(s.minor_tick_x1, wr + 27.0f);
    EXPECT_EQ(s.major_tick_x1, wr + 32.0f);
    EXPECT_EQ(s.tick_label_x1, x1 - 380.0f);
    EXPECT_EQ(s.beside_bars_x1, x1 - 378.0f);
    EXPECT_EQ(s.bars_x0, x1 - 377.0f);
    EXPECT_EQ(s.bars_x1, x1 - 373.0f);
    EXPECT_EQ(s.over_bars_x1, x1 - 373.0f);
    // At 1360 points the circle is at 998 and the label box at 1012.
    const LabelColumns& l = p.label_columns;
    EXPECT_EQ(l.rx_tick_x1, x1 - 356.0f);
    EXPECT_EQ(l.circle_x, x1 - 362.0f);
    EXPECT_EQ(l.leader_x0, x1 - 357.0f);
    EXPECT_EQ(l.leader_x1, x1 - 350.0f);
    EXPECT_EQ(l.box_x, x1 - 348.0f);
    EXPECT_EQ(l.text_x, x1 - 346.0f);
    // The strip is 128 points wide, so the view's frame stays one point inside it on both sides.
    const StripColumns& t = p.strip_columns;
    EXPECT_EQ(t.view_x0, x1 - 127.0f);
    EXPECT_EQ(t.view_x1, x1 - 1.0f);
    EXPECT_EQ(t.verified_x0, x1 - 7.0f);
    EXPECT_EQ(t.verified_x1, x1 - 1.0f);
    EXPECT_EQ(t.rx_text_x, x1 - 126.0f);
    EXPECT_EQ(t.edge_text_x, x1 - 125.0f);
  }
}

// Frequency grows upwards: 100 points above the middle at 15 Hz each is 1500 Hz more. The strip's
// mapping starts below its 18-point caption, so the slice's centre falls at 384, not at the
// panel's middle of 375.
TEST(CentralLayout, FrequencyAndHeightAreTiedThroughTheViewAndTheStripMapsTheSlice) {
  const CentralLayout p = layout();
  EXPECT_EQ(p.f_of(375.0f), 7024180.0);
  EXPECT_EQ(p.f_of(275.0f), 7025680.0);  // 100 points up
  EXPECT_EQ(p.y_of(7025680.0), 275.0f);
  EXPECT_EQ(p.strip_f_of(p.strip_picture.y0), DEMO_SLICE.hi);
  EXPECT_EQ(p.strip_f_of(690.0f), DEMO_SLICE.lo);
  EXPECT_EQ(p.strip_y_of(DEMO_SLICE.centre), (78.0f + 690.0f) / 2.0f);
  // Another view maps through the same areas.
  const CentralLayout moved = p.with_view(7025680.0, 7.5);
  EXPECT_EQ(moved.scale, p.scale);
  EXPECT_EQ(moved.f_of(375.0f), 7025680.0);
  EXPECT_EQ(moved.f_of(275.0f), 7026430.0);
}

}  // namespace
}  // namespace koral
