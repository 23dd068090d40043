#include "ui/central/input.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/central/demo_panel.hpp"
#include "ui/central/scale.hpp"
#include "ui/view.hpp"

namespace koral {
namespace {

using test::DEMO_SLICE;

DecoderSnapshot at(double freq_hz) {
  DecoderSnapshot d;
  d.freq_hz = freq_hz;
  return d;
}

class Mouse : public testing::Test {
 protected:
  CentralEdit e{.view_center_hz = 7024180.0, .hz_per_px = 15.0, .rx_hz = 7024180.0,
                .filter_bw = 300.0f};

  CentralLayout g() const {
    return test::demo_layout(e.view_center_hz, e.hz_per_px);
  }

  // A press at q that ended in a release without a drag.
  static PointerInput click_at(const CentralLayout& g, Point q) {
    PointerInput in;
    in.hover = q;
    in.press = q;
    in.pointer = q;
    in.press_area = area_at(g, q);
    in.clicked = true;
    return in;
  }

  // A drag that began at `from` and is now at `now`, having moved `dy` this frame.
  static PointerInput drag(const CentralLayout& g, Point from, Point now, float dy) {
    PointerInput in;
    in.hover = now;
    in.press = from;
    in.pointer = now;
    in.press_area = area_at(g, from);
    in.dragging = true;
    in.drag_dy = dy;
    in.drag_total_dy = now.y - from.y;
    return in;
  }

  static PointerInput wheel_at(Point p, float dy, float dx = 0.0f) {
    PointerInput in;
    in.hover = p;
    in.dy = dy;
    in.dx = dx;
    return in;
  }
};

TEST_F(Mouse, HoverGivesTheFrequencyOverTheAxisAreasOnly) {
  hover_step(e, g(), wheel_at(Point{400.0f, 275.0f}, 0.0f));
  EXPECT_EQ(e.hover_hz, 7025680.0);
  hover_step(e, g(), wheel_at(Point{1100.0f, 375.0f}, 0.0f));
  EXPECT_EQ(e.hover_hz, 7024180.0);
  hover_step(e, g(), wheel_at(Point{1300.0f, 375.0f}, 0.0f));
  EXPECT_EQ(e.hover_hz, std::nullopt);
  hover_step(e, g(), PointerInput{});
  EXPECT_EQ(e.hover_hz, std::nullopt);
}

TEST_F(Mouse, AClickSnapsToTheNearestStationWithinFourPointsOrThirtyHz) {
  const double f = 7024180.0;
  const struct {
    std::vector<double> stations;
    double hz_per_px;
    double tuned;
  } cases[] = {
      {{f + 20.0}, 15.0, f + 20.0},  // tolerance max(60, 30) Hz
      {{f + 70.0}, 15.0, f},
      {{f + 25.0}, 5.0, f + 25.0},  // tolerance 30 Hz
      {{f + 35.0}, 5.0, f},
      {{f - 40.0, f + 25.0}, 15.0, f + 25.0},
      {{f - 25.0, f + 25.0}, 15.0, f - 25.0},  // the first on equal distances
      {{}, 15.0, f},
  };
  for (const auto& c : cases) {
    std::vector<DecoderSnapshot> decoders;
    for (const double s : c.stations) decoders.push_back(at(s));
    EXPECT_EQ(snap_target(decoders, f, c.hz_per_px), c.tuned);
  }
}

TEST_F(Mouse, AWaterfallClickTunesUnlessTheReceiveFrequencyIsLocked) {
  const std::vector<DecoderSnapshot> decoders{at(7025700.0)};
  waterfall_click(e, g(), click_at(g(), Point{400.0f, 275.0f}), decoders);  // 7025680 Hz
  EXPECT_EQ(e.rx_hz, 7025700.0);
  EXPECT_TRUE(e.params_changed);
  EXPECT_EQ(e.view_center_hz, 7024180.0);  // the view does not move

  e.rx_locked = true;
  waterfall_click(e, g(), click_at(g(), Point{400.0f, 375.0f}), decoders);
  EXPECT_EQ(e.rx_hz, 7025700.0);
  EXPECT_EQ(e.message,
            "Ricezione bloccata: togli \"Blocca RX\" per sintonizzare con il clic");

  // A press that became a drag is no click; one elsewhere does not tune.
  e.rx_locked = false;
  PointerInput dragged = click_at(g(), Point{400.0f, 375.0f});
  dragged.clicked = false;
  dragged.dragging = true;
  waterfall_click(e, g(), dragged, decoders);
  waterfall_click(e, g(), click_at(g(), Point{1100.0f, 375.0f}), decoders);
  EXPECT_EQ(e.rx_hz, 7025700.0);
}

TEST_F(Mouse, ALabelOrCircleTunesExactlyEvenWhenLockedAnEmptyColumnOnlyWhenNot) {
  e.rx_locked = true;
  const PointerInput in = click_at(g(), Point{1100.0f, 275.0f});
  label_column_click(e, g(), in, 7025712.5);
  EXPECT_EQ(e.rx_hz, 7025712.5);
  label_column_click(e, g(), in, std::nullopt);
  EXPECT_EQ(e.rx_hz, 7025712.5);
  EXPECT_EQ(e.message, std::nullopt);
  e.rx_locked = false;
  label_column_click(e, g(), in, std::nullopt);
  EXPECT_EQ(e.rx_hz, 7025680.0);  // no snapping to a nearby station
  label_column_click(e, g(), in, 9000000.0);
  EXPECT_EQ(e.rx_hz, DEMO_SLICE.hi);  // held within the slice
  EXPECT_TRUE(e.params_changed);
}

TEST_F(Mouse, TheWheelOnTheScaleSetsTheFilterAtMostDoublingOrHalvingIt) {
  EXPECT_EQ(filter_by_wheel(300.0f, 50.0), 337.5f);
  EXPECT_EQ(filter_by_wheel(300.0f, 400.0), 600.0f);
  EXPECT_EQ(filter_by_wheel(300.0f, 2000.0), 600.0f);
  EXPECT_EQ(filter_by_wheel(300.0f, -200.0), 150.0f);
  EXPECT_EQ(filter_by_wheel(300.0f, -2000.0), 150.0f);
  EXPECT_EQ(filter_by_wheel(600.0f, 400.0), 700.0f);
  EXPECT_EQ(filter_by_wheel(30.0f, -200.0), 20.0f);

  wheel_step(e, g(), wheel_at(Point{950.0f, 300.0f}, 50.0f), true);
  EXPECT_EQ(e.filter_bw, 337.5f);
  EXPECT_TRUE(e.params_changed);
  EXPECT_EQ(e.view_center_hz, 7024180.0);
}

TEST_F(Mouse, TheWheelScrollsTheBandShiftWheelSetsTheFilterCtrlWheelNeverScrolls) {
  wheel_step(e, g(), wheel_at(Point{400.0f, 300.0f}, 50.0f), true);
  EXPECT_EQ(e.view_center_hz, 7024180.0 + 750.0);  // away from the user: higher frequencies
  EXPECT_EQ(e.rx_hz, 7024180.0);
  wheel_step(e, g(), wheel_at(Point{1100.0f, 300.0f}, -50.0f), true);
  EXPECT_EQ(e.view_center_hz, 7024180.0);

  PointerInput shift = wheel_at(Point{400.0f, 300.0f}, 0.0f, 50.0f);
  shift.shift = true;
  wheel_step(e, g(), shift, true);
  EXPECT_EQ(e.filter_bw, 337.5f);
  EXPECT_EQ(e.view_center_hz, 7024180.0);

  PointerInput ctrl = wheel_at(Point{400.0f, 300.0f}, 50.0f);
  ctrl.ctrl = true;
  wheel_step(e, g(), ctrl, true);
  EXPECT_EQ(e.view_center_hz, 7024180.0);
  EXPECT_EQ(e.hz_per_px, 15.0);

  // On the strip a notch moves the view by the span over the panel's height.
  wheel_step(e, g(), wheel_at(Point{1300.0f, 300.0f}, 63.0f), true);
  EXPECT_NEAR(e.view_center_hz, 7024180.0 + 63.0 * 96000.0 / 630.0, 1e-6);
}

TEST_F(Mouse, CtrlWheelZoomsAboutThePointerWithinItsBounds) {
  EXPECT_NEAR(wheel_zoom(50.0f), 1.2840254, 1e-6);
  PointerInput in;
  in.hover = Point{400.0f, 275.0f};  // 100 points above the middle
  in.ctrl = true;
  in.zoom = wheel_zoom(50.0f);
  const double under = g().f_of(275.0f);
  wheel_step(e, g(), in, true);
  EXPECT_NEAR(e.hz_per_px, 15.0 / 1.2840254, 1e-5);
  EXPECT_NEAR(g().f_of(275.0f), under, 1e-6);
  for (int i = 0; i < 30; ++i) wheel_step(e, g(), in, true);
  EXPECT_EQ(e.hz_per_px, 1.0);
  in.zoom = 1.0 / in.zoom;
  for (int i = 0; i < 40; ++i) wheel_step(e, g(), in, true);
  EXPECT_EQ(e.hz_per_px, 96000.0 / 630.0);
  EXPECT_EQ(e.view_center_hz, DEMO_SLICE.centre);  // the whole slice: clamped to its middle
}

TEST_F(Mouse, ADragFromThePassbandEdgeSetsTheFilterElsewhereItScrolls) {
  const float y_rx = g().y_of(7024180.0);
  const Point edge{914.0f + 10.0f, y_rx + 5.0f};
  drag_step(e, g(), drag(g(), edge, Point{924.0f, y_rx + 10.0f}, 5.0f));
  EXPECT_EQ(e.drag_mode, DragMode::FilterEdge);
  EXPECT_EQ(e.filter_bw, 300.0f);  // 10 points at 15 Hz per point
  EXPECT_TRUE(e.params_changed);
  // The drag keeps its area when the pointer leaves the scale.
  drag_step(e, g(), drag(g(), edge, Point{500.0f, y_rx}, -10.0f));
  EXPECT_EQ(e.filter_bw, 20.0f);
  EXPECT_EQ(e.view_center_hz, 7024180.0);
  drag_step(e, g(), PointerInput{});
  EXPECT_EQ(e.drag_mode, std::nullopt);

  // Beyond the marker's 22 points, or far from the line, the band scrolls.
  for (const Point from : {Point{914.0f + 30.0f, y_rx + 5.0f}, Point{920.0f, y_rx + 40.0f},
                           Point{400.0f, y_rx}, Point{1100.0f, y_rx}}) {
    e.view_center_hz = 7024180.0;
    drag_step(e, g(), drag(g(), from, Point{from.x, from.y + 8.0f}, 8.0f));
    EXPECT_EQ(e.drag_mode, DragMode::Scroll);
    EXPECT_EQ(e.view_center_hz, 7024180.0 + 8.0 * 15.0);  // dragging down shows higher ones
    EXPECT_EQ(e.filter_bw, 20.0f);
    drag_step(e, g(), PointerInput{});
  }
  // A drag on the strip is none of these.
  drag_step(e, g(), drag(g(), Point{1300.0f, 300.0f}, Point{1300.0f, 310.0f}, 10.0f));
  EXPECT_EQ(e.drag_mode, std::nullopt);
}

TEST_F(Mouse, ADragScrollsByTheWholeMovementSinceThePress) {
  const Point from{400.0f, 300.0f};
  // The toolkit reports the drag once the pointer has moved 7 points, 2 of them in this frame.
  drag_step(e, g(), drag(g(), from, Point{400.0f, 307.0f}, 2.0f));
  EXPECT_EQ(e.view_center_hz, 7024180.0 + 7.0 * 15.0);
  drag_step(e, g(), drag(g(), from, Point{400.0f, 310.0f}, 3.0f));
  EXPECT_EQ(e.view_center_hz, 7024180.0 + 10.0 * 15.0);
  drag_step(e, g(), PointerInput{});
}

TEST_F(Mouse, TheOffViewMarkerShowsTheReceiveFrequency) {
  e.view_center_hz = 7050000.0;
  const Rect box{918.0f, 670.0f, 976.0f, 690.0f};
  off_view_click(e, click_at(g(), Point{930.0f, 660.0f}), box);
  EXPECT_EQ(e.view_center_hz, 7050000.0);
  off_view_click(e, click_at(g(), Point{930.0f, 680.0f}), box);
  EXPECT_EQ(e.view_center_hz, 7024180.0);
}

TEST_F(Mouse, TheStripMovesTheViewByClickAndDragAndTunesByDoubleClick) {
  // The caption band lies above hi; the next frame's clamp brings the view to the slice's top.
  strip_step(e, g(), click_at(g(), Point{1300.0f, 65.0f}));
  EXPECT_GT(e.view_center_hz, DEMO_SLICE.hi);
  clamp_view(e.view_center_hz, e.hz_per_px, DEMO_SLICE.span, DEMO_SLICE.centre, 630.0f);
  EXPECT_EQ(e.view_center_hz, DEMO_SLICE.hi - 15.0 * 630.0 / 2.0);

  strip_step(e, g(), drag(g(), Point{1300.0f, 300.0f}, Point{1300.0f, 500.0f}, 3.0f));
  EXPECT_EQ(e.view_center_hz, g().strip_f_of(500.0f));
  EXPECT_EQ(e.rx_hz, 7024180.0);

  PointerInput twice = click_at(g(), Point{1300.0f, 400.0f});
  twice.clicked = false;
  twice.double_clicked = true;
  strip_step(e, g(), twice);
  EXPECT_EQ(e.rx_hz, g().strip_f_of(400.0f));
  EXPECT_TRUE(e.params_changed);
  e.rx_locked = true;
  twice.clicked = true;
  twice.pointer = Point{1300.0f, 600.0f};
  strip_step(e, g(), twice);
  EXPECT_EQ(e.view_center_hz, g().strip_f_of(600.0f));
  EXPECT_EQ(e.rx_hz, g().strip_f_of(400.0f));  // locked: only the view moves
}

// The rules together, as a frame applies them: each on the view the rules before it left, a
// label click on what the last frame painted, and the view kept in the slice at the end once
// the engine has taken the last start.
TEST_F(Mouse, TheStepAppliesTheRulesInTheirOrderAndKeepsTheViewInTheSlice) {
  LabelLayout painted;
  painted.freq_hz = 7025712.5;
  painted.centre = Point{998.0f, 275.0f};
  const std::vector<LabelLayout> last_frame{painted};
  const std::vector<DecoderSnapshot> now{at(7021000.0)};  // the station has moved on since
  PointerInput scroll_then_click = click_at(g(), Point{400.0f, 300.0f});
  scroll_then_click.dy = 50.0f;  // 750 Hz up first: the click's height means 7025680 Hz
  const struct {
    const char* name;
    PointerInput in;
    bool caught_up;
    double view_center_hz;
    double rx_hz;
  } cases[] = {
      {"a click on a label the last frame painted", click_at(g(), Point{998.0f, 276.0f}), true,
       7024180.0, 7025712.5},
      {"a wheel turn, then the click on the view it left", scroll_then_click, true,
       7024180.0 + 750.0, 7024180.0 + 750.0 + 75.0 * 15.0},
      {"the strip's caption: the view at the slice's top", click_at(g(), Point{1300.0f, 65.0f}),
       true, DEMO_SLICE.hi - 15.0 * 630.0 / 2.0, 7024180.0},
      {"the same while a start is on its way: the view waits", click_at(g(), Point{1300.0f, 65.0f}),
       false, g().strip_f_of(65.0f), 7024180.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CentralEdit edit = e;
    central_step(edit, g(), c.in, now, last_frame, c.caught_up);
    EXPECT_DOUBLE_EQ(edit.view_center_hz, c.view_center_hz);
    EXPECT_DOUBLE_EQ(edit.rx_hz, c.rx_hz);
    EXPECT_EQ(edit.params_changed, c.rx_hz != e.rx_hz);
  }
}

TEST_F(Mouse, TheOffViewMarkerIsClickedWhereTheStepFindsIt) {
  e.view_center_hz = 7034180.0;  // the receive frequency 10 kHz below the view's centre
  const Rect box = off_view_marker(g(), false).box;
  central_step(e, g(), click_at(g(), Point{(box.x0 + box.x1) / 2.0f, box.y0 + 2.0f}), {}, {},
               true);
  EXPECT_EQ(e.view_center_hz, 7024180.0);
  EXPECT_FALSE(e.params_changed);
}

TEST_F(Mouse, TheViewCentresOnTheReceiveFrequencyOnceAfterAStartWhenTheRingHasRows) {
  e.view_center_hz = 7050000.0;
  settle_view(e, DEMO_SLICE, false, true, 630.0f);  // no rows yet
  EXPECT_EQ(e.view_center_hz, 7050000.0);
  settle_view(e, DEMO_SLICE, true, false, 630.0f);  // a start on its way
  EXPECT_EQ(e.view_center_hz, 7050000.0);
  settle_view(e, DEMO_SLICE, true, true, 630.0f);
  EXPECT_EQ(e.view_center_hz, 7024180.0);
  EXPECT_TRUE(e.view_centred);
  e.view_center_hz = 7050000.0;
  settle_view(e, DEMO_SLICE, true, true, 630.0f);
  EXPECT_EQ(e.view_center_hz, 7050000.0);  // once only
  e.hz_per_px = 1e9;  // the whole band asked for, a start on its way: only the zoom is bound
  e.view_center_hz = 14010000.0;
  settle_view(e, DEMO_SLICE, true, false, 630.0f);
  EXPECT_DOUBLE_EQ(e.hz_per_px, 96000.0 / 630.0);
  EXPECT_EQ(e.view_center_hz, 14010000.0);
}

}  // namespace
}  // namespace koral
