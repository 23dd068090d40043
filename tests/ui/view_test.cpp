/*
 * Checks the arithmetic that keeps the frequency view inside the received slice while zooming,
 * tuning and following the receive frequency. Most cases share a slice 96000 Hz wide centred on
 * 7030000 Hz, so its edges are 6982000 and 7078000, and a panel of 600 points. The functions
 * change the View passed to them, and the tests compare its centre and zoom afterwards.
 */
#include "ui/view.hpp"

#include <gtest/gtest.h>

#include "app/settings.hpp"

namespace koral {
namespace {

// At 15 Hz per point, 600 points span 9000 Hz, so the centre must stay 4500 Hz from either edge.
// The widest zoom is 96000 / 600 = 160, where only the slice's own centre fits. A 10-point panel
// counts as 50 points, giving 96000 / 50 = 1920.
TEST(ClampView, BoundsTheZoomAndKeepsTheViewInsideTheSlice) {
  const struct {
    const char* name;
    double zoom;
    double centre_view;
    float pixels;
    double zoom_after;
    double centre_after;
  } cases[] = {
      {"inside", 15.0, 7000000.0, 600.0f, 15.0, 7000000.0},
      {"below the slice", 15.0, 6900000.0, 600.0f, 15.0, 6982000.0 + 4500.0},
      {"above the slice", 15.0, 8000000.0, 600.0f, 15.0, 7078000.0 - 4500.0},
      {"zoom below 1 Hz per point", 0.5, 7030000.0, 600.0f, 1.0, 7030000.0},
      {"wider than the slice", 1000.0, 7000000.0, 600.0f, 160.0, 7030000.0},
      {"at least 50 points", 1e9, 7000000.0, 10.0f, 1920.0, 7030000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    View v{.view_center_hz = c.centre_view, .view_hz_per_px = c.zoom};
    clamp_view(v, 96000.0, 7030000.0, c.pixels);
    EXPECT_DOUBLE_EQ(v.view_hz_per_px, c.zoom_after);
    EXPECT_DOUBLE_EQ(v.view_center_hz, c.centre_after);
  }
}

// The limits conflict here: 100 / 600 is below 1, and the lower bound of 1 Hz per point wins. The
// view is then wider than the slice, so it is centred on it.
TEST(ClampView, ASliceNarrowerThanOneHertzPerPointKeepsOneHertzAndTheCentre) {
  View v{.view_hz_per_px = 5.0};
  clamp_view(v, 100.0, 7030000.0, 600.0f);
  EXPECT_EQ(v.view_hz_per_px, 1.0);
  EXPECT_EQ(v.view_center_hz, 7030000.0);
}

// Without follow_rx the view recentres beyond 4500 - 450 = 4050 Hz, hence 4000 stays and 4100
// moves. With follow_rx even 10 Hz recentres it.
TEST(FollowView, MovesOnlyWhenTheReceiveFrequencyLeavesTheInnerNinetyPercent) {
  // O = 600 at 15 Hz per point: half 4500 Hz, margin 450 Hz.
  const struct {
    bool follow;
    double offset;
    bool moves;
  } cases[] = {
      {false, 1000.0, false}, {false, 4000.0, false}, {false, 4100.0, true},
      {false, -4100.0, true}, {false, -4000.0, false}, {true, 10.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    Settings settings;
    settings.follow_rx = c.follow;
    settings.rx_hz = 7020000.0 + c.offset;
    View v{.view_center_hz = 7020000.0};
    follow_view(v, settings, 600.0f);
    EXPECT_EQ(v.view_center_hz, c.moves ? settings.rx_hz : 7020000.0);
  }
}

TEST(TuneTo, TunesWithinTheSliceAndSaysWhetherTheReceiveFrequencyMoved) {
  const FrameInputs frame = FrameInputs::of(96000.0, 7030000.0, 600.0f);
  const struct {
    const char* name;
    double f;
    double rx_after;
    bool moved;
  } cases[] = {
      {"inside", 7031000.0, 7031000.0, true},
      {"where it is", 7030000.0, 7030000.0, false},
      {"beyond the slice", 7100000.0, 7078000.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    settings.rx_hz = 7030000.0;
    // Even the case that returns false expects the view recentred, so the result reports only a
    // change of rx_hz.
    View v{.view_center_hz = 7000000.0};  // the receive frequency leaves the view
    EXPECT_EQ(tune_to(settings, v, c.f, frame), c.moved);
    EXPECT_EQ(settings.rx_hz, c.rx_after);
    EXPECT_EQ(v.view_center_hz, c.rx_after);
  }
}

// With no measured height, 820 gives 630 and 300 gives 200; a measured height is returned as it
// is.
TEST(AxisPixels, IsTheMeasuredPanelHeightOnceThereIsOne) {
  EXPECT_EQ(axis_pixels(std::nullopt, 820.0f), 630.0f);
  EXPECT_EQ(axis_pixels(std::nullopt, 300.0f), 200.0f);
  EXPECT_EQ(axis_pixels(512.0f, 820.0f), 512.0f);
}

TEST(ZoomView, StopsAtOneHertzPerPointAndAtTheWholeSlice) {
  const FrameInputs frame = FrameInputs::of(96000.0, 7030000.0, 600.0f);
  View v{.view_center_hz = 7030000.0, .view_hz_per_px = 1.2};
  // One step is a factor of 1.5: 1.2 / 1.5 = 0.8, which is raised to 1.
  zoom_view(v, ZOOM_IN, frame, true);
  EXPECT_EQ(v.view_hz_per_px, 1.0);

  v.view_hz_per_px = 160.0;  // 96000 / 600
  zoom_view(v, ZOOM_OUT, frame, true);
  EXPECT_EQ(v.view_hz_per_px, 160.0);

  // Zooming out near the edge brings the view back inside at once.
  v.view_hz_per_px = 15.0;
  v.view_center_hz = 6984000.0;
  zoom_view(v, ZOOM_OUT, frame, true);
  EXPECT_EQ(v.view_hz_per_px, 22.5);
  EXPECT_DOUBLE_EQ(v.view_center_hz, 6982000.0 + 22.5 * 300.0);
}

}  // namespace
}  // namespace koral

namespace koral {
namespace {

// The slice of a frame whose start is on its way is the old one: zooming keeps its view for the
// panel to clamp once the new slice is published.
TEST(ZoomView, WaitsForTheEngineBeforeClampingAgainstTheSlice) {
  const FrameInputs frame = FrameInputs::of(96000.0, 7030000.0, 600.0f);
  View v{.view_center_hz = 14060000.0};  // the receive frequency of the band asked for
  zoom_view(v, ZOOM_IN, frame, false);
  EXPECT_EQ(v.view_hz_per_px, 10.0);
  EXPECT_EQ(v.view_center_hz, 14060000.0);
  // With the last argument true the centre is clamped again: 10 * 1.5 = 15 Hz per point, so it
  // stops 4500 Hz below the upper edge.
  zoom_view(v, ZOOM_OUT, frame, true);
  EXPECT_DOUBLE_EQ(v.view_center_hz, 7078000.0 - 15.0 * 300.0);
}

}  // namespace
}  // namespace koral
