/*
 * Feeds hand-made PointerInput values to the step functions of the panel and checks the App they
 * change: view centre and scale, receive frequency, filter width, drag mode and status line. A
 * PanelGeometry divides the panel into columns and ties heights to frequencies, and the area of
 * the pointer or of the press decides what a gesture does. Tuning and filter changes are also
 * looked for in the engine parameters. A drag spans several calls, with its mode kept in the App
 * until an input without a drag ends it.
 */
#include "ui/mouse.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "bare_app.hpp"
#include "ui/view.hpp"

namespace koral {
namespace {

// lo and hi lie half a span, 48000 Hz, on either side of the centre.
constexpr Slice DEMO_SLICE{.span = 96000.0, .centre = 7030000.0, .lo = 6982000.0, .hi = 7078000.0};
constexpr Rect PANEL{0.0f, 60.0f, 1360.0f, 690.0f};  // 630 points tall, yc = 375

// A station known by its frequency alone, which is what snapping compares.
DecoderSnapshot at(double freq_hz) {
  DecoderSnapshot d;
  d.freq_hz = freq_hz;
  return d;
}

class Mouse : public testing::Test {
 protected:
  test::BareApp bare;
  App& app = bare.app;

  Mouse() {
    // View and receiver start on the same frequency, so the receive line is at the panel's middle,
    // and at 15 Hz per point a movement converts easily: 10 points are 150 Hz.
    app.view_center_hz = 7024180.0;
    app.view_hz_per_px = 15.0;
    app.settings.rx_hz = 7024180.0;
    app.settings.filter_bw = 300.0f;
  }

  // Computed anew at every call because it depends on the view. A geometry kept from before a
  // scroll or zoom would turn heights into the old frequencies.
  PanelGeometry g() const { return panel_geometry(PANEL, app, DEMO_SLICE); }

  // A press at q that ended in a release without a drag.
  static PointerInput click_at(const PanelGeometry& g, Point q) {
    PointerInput in;
    in.hover = q;
    in.press = q;
    in.pointer = q;
    // The area belongs to the press, not to the present position; for a click the two coincide.
    in.press_area = area_at(g, q);
    in.clicked = true;
    return in;
  }

  // A drag that began at `from` and is now at `now`, having moved `dy` this frame.
  static PointerInput drag(const PanelGeometry& g, Point from, Point now, float dy) {
    PointerInput in;
    in.hover = now;
    in.press = from;
    in.pointer = now;
    // Taken from where the drag began, so a pointer that has since wandered into another column
    // does not change what is being dragged.
    in.press_area = area_at(g, from);
    in.dragging = true;
    in.drag_dy = dy;
    // The movement since the press, beside drag_dy for this frame alone; the first frame of a drag
    // needs the total.
    in.drag_total_dy = now.y - from.y;
    return in;
  }

  // Only hover is set, with no press: the wheel acts on whatever lies under the pointer.
  static PointerInput wheel_at(Point p, float dy, float dx = 0.0f) {
    PointerInput in;
    in.hover = p;
    in.dy = dy;
    in.dx = dx;
    return in;
  }
};

TEST_F(Mouse, TheColumnsFromTheRightEdgeAndTheirSharedEdges) {
  const PanelGeometry p = g();
  // Counted from the right edge at 1360: strip 128, separator 4, labels 240, scale 74 points wide.
  // The waterfall takes the remaining 914, so a change of the panel's width falls on it.
  EXPECT_EQ(p.waterfall(), (Rect{0.0f, 60.0f, 914.0f, 690.0f}));
  EXPECT_EQ(p.scale(), (Rect{914.0f, 60.0f, 988.0f, 690.0f}));
  EXPECT_EQ(p.labels(), (Rect{988.0f, 60.0f, 1228.0f, 690.0f}));
  EXPECT_EQ(p.separator(), (Rect{1228.0f, 60.0f, 1232.0f, 690.0f}));
  EXPECT_EQ(p.strip(), (Rect{1232.0f, 60.0f, 1360.0f, 690.0f}));
  EXPECT_EQ(p.strip_caption().y1, 78.0f);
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

TEST_F(Mouse, FrequencyAndHeightAreTiedThroughTheViewAndTheStripMapsTheSlice) {
  const PanelGeometry p = g();
  EXPECT_EQ(p.f_of(375.0f), 7024180.0);
  // Heights grow downwards and frequencies upwards: 100 points up at 15 Hz per point add 1500 Hz.
  EXPECT_EQ(p.f_of(275.0f), 7025680.0);  // 100 points up
  EXPECT_EQ(p.y_of(7025680.0), 275.0f);
  // The strip shows the slice, not the view, and starts below its caption: 96000 Hz over the 612
  // points from 78 to 690.
  EXPECT_EQ(p.fs(p.strip_top()), DEMO_SLICE.hi);
  EXPECT_EQ(p.fs(690.0f), DEMO_SLICE.lo);
  EXPECT_EQ(p.ys(DEMO_SLICE.centre), (78.0f + 690.0f) / 2.0f);
}

TEST_F(Mouse, HoverGivesTheFrequencyOverTheAxisAreasOnly) {
  hover_step(app, g(), wheel_at(Point{400.0f, 275.0f}, 0.0f));
  EXPECT_EQ(app.hover_hz, 7025680.0);
  hover_step(app, g(), wheel_at(Point{1100.0f, 375.0f}, 0.0f));
  EXPECT_EQ(app.hover_hz, 7024180.0);
  hover_step(app, g(), wheel_at(Point{1300.0f, 375.0f}, 0.0f));
  EXPECT_EQ(app.hover_hz, std::nullopt);
  // An input without a pointer clears the value too, so no old frequency stays when the pointer
  // leaves.
  hover_step(app, g(), PointerInput{});
  EXPECT_EQ(app.hover_hz, std::nullopt);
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
  // The click lands 20 Hz below the station, inside the 60 Hz tolerance, and so tunes to the
  // station instead.
  waterfall_click(app, g(), click_at(g(), Point{400.0f, 275.0f}), decoders);  // 7025680 Hz
  EXPECT_EQ(app.settings.rx_hz, 7025700.0);
  EXPECT_EQ(bare.params().rx_hz, 7025700.0);
  EXPECT_EQ(app.view_center_hz, 7024180.0);  // the view does not move

  app.settings.rx_locked = true;
  // Unlocked, this click would tune to 7024180 Hz, as no station is near; an unchanged frequency
  // therefore proves the lock.
  waterfall_click(app, g(), click_at(g(), Point{400.0f, 375.0f}), decoders);
  EXPECT_EQ(app.settings.rx_hz, 7025700.0);
  EXPECT_EQ(app.status_line,
            "Ricezione bloccata: togli \"Blocca RX\" per sintonizzare con il clic");

  // A press that became a drag is no click; one elsewhere does not tune.
  app.settings.rx_locked = false;
  PointerInput dragged = click_at(g(), Point{400.0f, 375.0f});
  dragged.clicked = false;
  dragged.dragging = true;
  waterfall_click(app, g(), dragged, decoders);
  waterfall_click(app, g(), click_at(g(), Point{1100.0f, 375.0f}), decoders);
  EXPECT_EQ(app.settings.rx_hz, 7025700.0);
}

TEST_F(Mouse, ALabelOrCircleTunesExactlyEvenWhenLockedAnEmptyColumnOnlyWhenNot) {
  app.settings.rx_locked = true;
  const PointerInput in = click_at(g(), Point{1100.0f, 275.0f});
  // The last argument is the frequency of the label or circle that was hit. It overrides both the
  // height of the click, 7025680 Hz here, and the lock.
  label_column_click(app, g(), in, 7025712.5);
  EXPECT_EQ(app.settings.rx_hz, 7025712.5);
  // Nothing was hit and the lock is on: the click is dropped, without the message that the
  // waterfall gives.
  label_column_click(app, g(), in, std::nullopt);
  EXPECT_EQ(app.settings.rx_hz, 7025712.5);
  EXPECT_EQ(app.status_line, "");
  app.settings.rx_locked = false;
  label_column_click(app, g(), in, std::nullopt);
  EXPECT_EQ(app.settings.rx_hz, 7025680.0);  // no snapping to a nearby station
  label_column_click(app, g(), in, 9000000.0);
  EXPECT_EQ(app.settings.rx_hz, DEMO_SLICE.hi);  // held within the slice
  EXPECT_EQ(bare.params().rx_hz, DEMO_SLICE.hi);
}

TEST_F(Mouse, TheWheelOnTheScaleSetsTheFilterAtMostDoublingOrHalvingIt) {
  // The factor is 1 + movement / 400, held between 0.5 and 2: 50 gives 1.125, and 300 * 1.125 =
  // 337.5 Hz.
  EXPECT_EQ(filter_by_wheel(300.0f, 50.0), 337.5f);
  EXPECT_EQ(filter_by_wheel(300.0f, 400.0), 600.0f);
  EXPECT_EQ(filter_by_wheel(300.0f, 2000.0), 600.0f);
  EXPECT_EQ(filter_by_wheel(300.0f, -200.0), 150.0f);
  EXPECT_EQ(filter_by_wheel(300.0f, -2000.0), 150.0f);
  // The width has limits of its own, applied after the factor: 600 * 2 = 1200 is cut to 700, and
  // 30 * 0.5 = 15 is raised to 20.
  EXPECT_EQ(filter_by_wheel(600.0f, 400.0), 700.0f);
  EXPECT_EQ(filter_by_wheel(30.0f, -200.0), 20.0f);

  wheel_step(app, g(), wheel_at(Point{950.0f, 300.0f}, 50.0f), true);
  EXPECT_EQ(app.settings.filter_bw, 337.5f);
  EXPECT_EQ(bare.params().filter_bw, 337.5f);
  EXPECT_EQ(app.view_center_hz, 7024180.0);
}

TEST_F(Mouse, TheWheelScrollsTheBandShiftWheelSetsTheFilterCtrlWheelNeverScrolls) {
  wheel_step(app, g(), wheel_at(Point{400.0f, 300.0f}, 50.0f), true);
  // The view moves by points times scale: 50 * 15 = 750 Hz.
  EXPECT_EQ(app.view_center_hz, 7024180.0 + 750.0);  // away from the user: higher frequencies
  EXPECT_EQ(app.settings.rx_hz, 7024180.0);
  wheel_step(app, g(), wheel_at(Point{1100.0f, 300.0f}, -50.0f), true);
  EXPECT_EQ(app.view_center_hz, 7024180.0);

  // With shift held the movement arrives in dx while dy is zero, so the filter must be set from
  // dx.
  PointerInput shift = wheel_at(Point{400.0f, 300.0f}, 0.0f, 50.0f);
  shift.shift = true;
  wheel_step(app, g(), shift, true);
  EXPECT_EQ(app.settings.filter_bw, 337.5f);
  EXPECT_EQ(app.view_center_hz, 7024180.0);

  // Zooming goes through the separate zoom factor, left at its default here. With ctrl held, dy
  // must neither scroll nor zoom.
  PointerInput ctrl = wheel_at(Point{400.0f, 300.0f}, 50.0f);
  ctrl.ctrl = true;
  wheel_step(app, g(), ctrl, true);
  EXPECT_EQ(app.view_center_hz, 7024180.0);
  EXPECT_EQ(app.view_hz_per_px, 15.0);

  // On the strip a notch moves the view by the span over the panel's height.
  wheel_step(app, g(), wheel_at(Point{1300.0f, 300.0f}, 63.0f), true);
  // 63 points are a tenth of the panel's 630, so the view moves by a tenth of the span, 9600 Hz.
  EXPECT_NEAR(app.view_center_hz, 7024180.0 + 63.0 * 96000.0 / 630.0, 1e-6);
}

TEST_F(Mouse, CtrlWheelZoomsAboutThePointerWithinItsBounds) {
  // The factor is exponential, e^(50/200), so equal movements up and down cancel out.
  EXPECT_NEAR(wheel_zoom(50.0f), 1.2840254, 1e-6);
  PointerInput in;
  in.hover = Point{400.0f, 275.0f};  // 100 points above the middle
  in.ctrl = true;
  in.zoom = wheel_zoom(50.0f);
  const double under = g().f_of(275.0f);
  wheel_step(app, g(), in, true);
  EXPECT_NEAR(app.view_hz_per_px, 15.0 / 1.2840254, 1e-5);
  // The centre has to move along with the scale to keep the frequency under the pointer where it
  // was.
  EXPECT_NEAR(g().f_of(275.0f), under, 1e-6);
  // Far more steps than needed, about eleven, to show that the scale stops at 1 Hz per point and
  // stays there.
  for (int i = 0; i < 30; ++i) wheel_step(app, g(), in, true);
  EXPECT_EQ(app.view_hz_per_px, 1.0);
  in.zoom = 1.0 / in.zoom;
  for (int i = 0; i < 40; ++i) wheel_step(app, g(), in, true);
  // The widest view is the whole slice over the panel's height, about 152.4 Hz per point.
  EXPECT_EQ(app.view_hz_per_px, 96000.0 / 630.0);
  EXPECT_EQ(app.view_center_hz, DEMO_SLICE.centre);  // the whole slice: clamped to its middle
}

TEST_F(Mouse, ADragFromThePassbandEdgeSetsTheFilterElsewhereItScrolls) {
  const float y_rx = g().y_of(7024180.0);
  // Inside the marker and 5 points from the receive line; the filter's edge itself is 150 Hz, or
  // 10 points, from it.
  const Point edge{914.0f + 10.0f, y_rx + 5.0f};
  drag_step(app, g(), drag(g(), edge, Point{924.0f, y_rx + 10.0f}, 5.0f));
  EXPECT_EQ(app.drag_mode, DragMode::FilterEdge);
  // The passband lies on both sides of the line, so its width is twice the pointer's distance: 2 *
  // 10 * 15 = 300.
  EXPECT_EQ(app.settings.filter_bw, 300.0f);  // 10 points at 15 Hz per point
  EXPECT_EQ(bare.params().filter_bw, 300.0f);
  // The drag keeps its area when the pointer leaves the scale.
  drag_step(app, g(), drag(g(), edge, Point{500.0f, y_rx}, -10.0f));
  // On the line itself the distance is zero, and the width stops at its minimum.
  EXPECT_EQ(app.settings.filter_bw, 20.0f);
  EXPECT_EQ(app.view_center_hz, 7024180.0);
  // An input without a drag ends it. Without this step the next drag would still carry the mode of
  // the last one.
  drag_step(app, g(), PointerInput{});
  EXPECT_EQ(app.drag_mode, std::nullopt);

  // Beyond the marker's 22 points, or far from the line, the band scrolls.
  for (const Point from : {Point{914.0f + 30.0f, y_rx + 5.0f}, Point{920.0f, y_rx + 40.0f},
                           Point{400.0f, y_rx}, Point{1100.0f, y_rx}}) {
    // Put back for each start point, because y_rx was worked out for this centre.
    app.view_center_hz = 7024180.0;
    drag_step(app, g(), drag(g(), from, Point{from.x, from.y + 8.0f}, 8.0f));
    EXPECT_EQ(app.drag_mode, DragMode::Scroll);
    EXPECT_EQ(app.view_center_hz, 7024180.0 + 8.0 * 15.0);  // dragging down shows higher ones
    EXPECT_EQ(app.settings.filter_bw, 20.0f);
    drag_step(app, g(), PointerInput{});
  }
  // A drag on the strip is none of these.
  drag_step(app, g(), drag(g(), Point{1300.0f, 300.0f}, Point{1300.0f, 310.0f}, 10.0f));
  EXPECT_EQ(app.drag_mode, std::nullopt);
}

TEST_F(Mouse, ADragScrollsByTheWholeMovementSinceThePress) {
  const Point from{400.0f, 300.0f};
  // The toolkit reports the drag once the pointer has moved 7 points, 2 of them in this frame.
  drag_step(app, g(), drag(g(), from, Point{400.0f, 307.0f}, 2.0f));
  // The first frame applies all 7 points, 105 Hz. Using the 2 of this frame would leave the band 5
  // points behind the pointer for the whole drag.
  EXPECT_EQ(app.view_center_hz, 7024180.0 + 7.0 * 15.0);
  drag_step(app, g(), drag(g(), from, Point{400.0f, 310.0f}, 3.0f));
  // From the second frame on only the new movement is added: 7 + 3 = 10 points, not 7 + 10.
  EXPECT_EQ(app.view_center_hz, 7024180.0 + 10.0 * 15.0);
  drag_step(app, g(), PointerInput{});
}

TEST_F(Mouse, TheOffViewMarkerShowsTheReceiveFrequency) {
  app.view_center_hz = 7050000.0;
  const Rect box{918.0f, 670.0f, 976.0f, 690.0f};
  // Ten points above the box, though within its width: the view must stay.
  off_view_click(app, click_at(g(), Point{930.0f, 660.0f}), box);
  EXPECT_EQ(app.view_center_hz, 7050000.0);
  off_view_click(app, click_at(g(), Point{930.0f, 680.0f}), box);
  EXPECT_EQ(app.view_center_hz, 7024180.0);
}

TEST_F(Mouse, TheStripMovesTheViewByClickAndDragAndTunesByDoubleClick) {
  // The caption band lies above hi; the next frame's clamp brings the view to the slice's top.
  strip_step(app, g(), click_at(g(), Point{1300.0f, 65.0f}));
  EXPECT_GT(app.view_center_hz, DEMO_SLICE.hi);
  clamp_view(app, DEMO_SLICE.span, DEMO_SLICE.centre, 630.0f);
  // Half of the view's height, 315 points or 4725 Hz, must fit below hi.
  EXPECT_EQ(app.view_center_hz, DEMO_SLICE.hi - 15.0 * 630.0 / 2.0);

  strip_step(app, g(), drag(g(), Point{1300.0f, 300.0f}, Point{1300.0f, 500.0f}, 3.0f));
  // The view goes to the pointer's place on the strip; the 3 points moved in this frame play no
  // part.
  EXPECT_EQ(app.view_center_hz, g().fs(500.0f));
  EXPECT_EQ(app.settings.rx_hz, 7024180.0);

  PointerInput twice = click_at(g(), Point{1300.0f, 400.0f});
  // Tuning hangs on double_clicked alone, so the click flag is cleared to show it.
  twice.clicked = false;
  twice.double_clicked = true;
  strip_step(app, g(), twice);
  EXPECT_EQ(app.settings.rx_hz, g().fs(400.0f));
  EXPECT_EQ(bare.params().rx_hz, g().fs(400.0f));
  app.settings.rx_locked = true;
  twice.clicked = true;
  // The press stays at 400 while the pointer is at 600, which shows that the view follows the
  // pointer.
  twice.pointer = Point{1300.0f, 600.0f};
  strip_step(app, g(), twice);
  EXPECT_EQ(app.view_center_hz, g().fs(600.0f));
  EXPECT_EQ(app.settings.rx_hz, g().fs(400.0f));  // locked: only the view moves
}

}  // namespace
}  // namespace koral
