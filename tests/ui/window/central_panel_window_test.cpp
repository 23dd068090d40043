// The central panel of the real program on an X server of the test's own, on the demonstration
// band: the opaque parts of its picture in both themes (the translucent ones blend and are
// smoothed), and the mouse as xdotool drives it, read back from the files saved at the close.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "app/settings.hpp"
#include "app/start_up.hpp"
#include "demo/demo_band.hpp"
#include "platform/image/png.hpp"
#include "support/eventually.hpp"
#include "support/program_run.hpp"
#include "support/program_window.hpp"
#include "support/pulse_server.hpp"
#include "support/temp_dir.hpp"
#include "support/x11_tools.hpp"
#include "support/xvfb_server.hpp"
#include "ui/central/labels.hpp"
#include "ui/central/layout.hpp"
#include "ui/central/look.hpp"
#include "ui/waterfall_image.hpp"

namespace koral {
namespace {

namespace fs = std::filesystem;

constexpr const char* PROGRAM = KORALDEMIN_PROGRAM;

using Rgb = std::array<std::uint8_t, 3>;

Rgb rgb_of(Colour c) {
  return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
          static_cast<std::uint8_t>((c >> 16) & 0xFF)};
}

// The window's width, which the panel spans.
const int WIDTH = main_window_options(false).width;

// The pixel columns where the panel is looked at, from its layout in the window.
struct Columns {
  int waterfall_right;
  int marker;        // inside the receive marker's box, and the scale's background around it
  int circles;       // the decoders' circles' centres
  int label_box;     // inside a label's box, left of its text
  int label_column;  // the label column right of every label
  int separator;
  int strip;  // inside the strip, right of its caption's text
};

Columns columns() {
  const CentralLayout g =
      central_layout(Rect{0.0f, 0.0f, static_cast<float>(WIDTH), 1.0f}, 0.0, 1.0, Slice{});
  const auto at = [](float x) { return static_cast<int>(x); };
  return Columns{
      .waterfall_right = at(g.waterfall.x1),
      .marker = at((g.scale_columns.passband_x0 + g.scale_columns.passband_x1) / 2.0f),
      .circles = at(g.label_columns.circle_x),
      .label_box = at((g.label_columns.box_x + g.label_columns.text_x) / 2.0f),
      .label_column = at(g.labels.x1) - 8,
      .separator = at((g.separator.x0 + g.separator.x1) / 2.0f),
      .strip = at(g.strip.x1) - 5};
}
const Columns COLUMNS = columns();

Rgb at(const RgbaImage& image, int x, int y) {
  const auto p =
      test::pixel_at(image, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  return {p[0], p[1], p[2]};
}

std::string text(Rgb c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
         ")";
}

// The panel's opaque colours in one theme.
struct Theme {
  bool dark;
  Rgb scale;
  Rgb labels;
  Rgb separator;
  Rgb box_cq;
  Rgb box_other;
  std::vector<Rgb> circles;  // what the SNRs give, from the weakest to the strongest

  // Whether a colour is the one some SNR gives a circle (within the rounding of its channels).
  bool circle(Rgb c) const {
    return std::any_of(circles.begin(), circles.end(), [&](Rgb want) {
      for (int i = 0; i < 3; ++i) {
        if (std::abs(c[i] - want[i]) > 1) return false;
      }
      return true;
    });
  }
};

Theme theme(bool dark) {
  const CentralColours colours = central_colours(dark);
  Theme t{dark,
          rgb_of(colours.scale_background),
          rgb_of(colours.labels_background),
          rgb_of(colours.separator),
          rgb_of(colours.box_cq),
          rgb_of(colours.box_other),
          {}};
  for (float snr_db = -10.0f; snr_db <= 50.0f; snr_db += 0.05f) {
    const Rgb c = rgb_of(snr_colour(snr_db, dark));
    if (t.circles.empty() || t.circles.back() != c) t.circles.push_back(c);
  }
  return t;
}
const Theme DARK = theme(true);
const Theme LIGHT = theme(false);
const Rgb CAPTION = rgb_of(STRIP_CAPTION_FILL);
const Rgb MARKER = rgb_of(MARKER_FILL);

// Whether a colour lies on the waterfall palette's path between its stops.
bool palette_colour(Rgb c) {
  for (std::size_t k = 0; k + 1 < COLOUR_STOPS.size(); ++k) {
    const std::array<double, 3> a{COLOUR_STOPS[k].r, COLOUR_STOPS[k].g, COLOUR_STOPS[k].b};
    const std::array<double, 3> b{COLOUR_STOPS[k + 1].r, COLOUR_STOPS[k + 1].g,
                                  COLOUR_STOPS[k + 1].b};
    double num = 0, den = 0;
    for (int i = 0; i < 3; ++i) {
      num += (c[i] - a[i]) * (b[i] - a[i]);
      den += (b[i] - a[i]) * (b[i] - a[i]);
    }
    const double t = std::clamp(num / den, 0.0, 1.0);
    bool close = true;
    for (int i = 0; i < 3; ++i) close = close && std::fabs(a[i] + (b[i] - a[i]) * t - c[i]) <= 2.5;
    if (close) return true;
  }
  return false;
}

// The panel as the picture shows it: its first and last pixel rows, the receive marker's rows
// and the circles' centres.
struct Panel {
  int top = -1;
  int bottom = -1;
  int rx_top = -1;
  int rx_bottom = -1;
  std::vector<double> circles;  // centres in points, from the pixel runs they fill

  bool found() const { return top >= 0 && bottom > top + 100 && rx_top >= 0; }
  int rx() const { return (rx_top + rx_bottom) / 2; }
  // The receive line's height: the middle of the marker box around it.
  double rx_line() const { return (rx_top + rx_bottom + 1) / 2.0; }
};

Panel find_panel(const RgbaImage& image, const Theme& theme) {
  Panel p;
  const int h = static_cast<int>(image.height);
  for (int y = 0; y < h && p.top < 0; ++y) {
    if (at(image, COLUMNS.strip, y) == CAPTION) p.top = y;
  }
  if (p.top < 0) return p;
  for (int y = h - 1; y > p.top && p.bottom < 0; --y) {
    if (at(image, COLUMNS.marker, y) == theme.scale) p.bottom = y;
  }
  for (int y = p.top; y <= p.bottom; ++y) {
    if (at(image, COLUMNS.marker, y) != MARKER) continue;
    if (p.rx_top < 0) p.rx_top = y;
    p.rx_bottom = y;
  }
  int run = 0;
  for (int y = p.top; y <= p.bottom + 1; ++y) {
    if (y <= p.bottom && theme.circle(at(image, COLUMNS.circles, y))) {
      ++run;
      continue;
    }
    if (run >= 3) p.circles.push_back(y - run + run / 2.0);
    run = 0;
  }
  return p;
}

// The colours of the central panel that are opaque, checked on a picture of the window.
void check_picture(const RgbaImage& image, const Theme& theme) {
  ASSERT_EQ(image.width, static_cast<std::uint32_t>(WIDTH));
  const Panel p = find_panel(image, theme);
  ASSERT_TRUE(p.found()) << "top " << p.top << " bottom " << p.bottom << " rx " << p.rx_top;
  // The strip's caption band at the panel's top.
  const int caption = static_cast<int>(STRIP_CAPTION_HEIGHT);
  for (int y = p.top; y < p.top + caption - 1; ++y) {
    EXPECT_EQ(at(image, COLUMNS.strip, y), CAPTION) << y;
  }
  EXPECT_NE(at(image, COLUMNS.strip, p.top + caption + 1), CAPTION);
  // The receive marker's box, at least 4 points tall, around the receive line.
  EXPECT_GE(p.rx_bottom - p.rx_top, 2);
  EXPECT_LE(p.rx_bottom - p.rx_top, 24);
  // The backgrounds, away from the receive marker.
  int checked = 0;
  for (int y = p.top + 2; y < p.bottom - 2; y += 7) {
    if (std::abs(y - p.rx()) < 14) continue;
    EXPECT_EQ(at(image, COLUMNS.marker, y), theme.scale) << "scale at " << y;
    EXPECT_EQ(at(image, COLUMNS.label_column, y), theme.labels) << "label column at " << y;
    EXPECT_EQ(at(image, COLUMNS.separator, y), theme.separator) << "separator at " << y;
    ++checked;
  }
  EXPECT_GT(checked, 50);
  // Each circle's label, where it has one, in a box of the theme's colours at its height.
  ASSERT_FALSE(p.circles.empty());
  int boxes = 0;
  for (const double circle : p.circles) {
    const int y = static_cast<int>(circle);
    if (y < p.top + 12) continue;  // a label held down by the top edge
    const Rgb c = at(image, COLUMNS.label_box, y);
    EXPECT_TRUE(c == theme.box_cq || c == theme.box_other || c == theme.labels)
        << text(c) << " at " << y;
    if (c != theme.labels) ++boxes;
  }
  EXPECT_GT(boxes, 0);
  // The waterfall in the palette's colours, from its oldest column to its right edge.
  const int wr = COLUMNS.waterfall_right;
  for (const int x : {1, wr / 2, wr - 1}) {  // column 0 is the window's border
    int on_path = 0, seen = 0;
    for (int y = p.top + 1; y < p.bottom; ++y) {
      if (std::abs(y - p.rx()) < 14) continue;  // the translucent passband and receive line
      ++seen;
      if (palette_colour(at(image, x, y))) ++on_path;
    }
    EXPECT_GT(on_path, seen * 97 / 100) << "column " << x << ": " << on_path << " of " << seen;
  }
}

class CentralPanelWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb.ready()) << xvfb.log();
    ASSERT_TRUE(pulse.ready()) << pulse.log();
    // The pointer away from the window, so that it draws no line of its own.
    ASSERT_TRUE(test::move_pointer_away(xvfb.display()));
  }

  fs::path data_folder() const { return data / "KORALDEMIN"; }

  // The program with the settings given (the defaults when none), its window found.
  void start(const std::optional<Settings>& settings, const std::vector<std::string>& args = {}) {
    if (settings) save_settings(*settings, data_folder());
    test::ProgramSurroundings around;
    around.display = xvfb.display();
    around.pulse = &pulse;
    around.env_set = {"APPDATA=" + data.path().string()};
    run = std::make_unique<test::ProgramRun>(PROGRAM, args, around);
    ASSERT_TRUE(run->started());
    if (!args.empty()) return;
    window = test::ProgramWindow::find(*run, xvfb.display(), "KORALDEMIN");
    ASSERT_TRUE(window.has_value()) << run->report();
  }

  // A picture of the window once the labels of verified stations are up.
  std::optional<RgbaImage> picture_with_labels(const Theme& theme) {
    std::optional<RgbaImage> image;
    const bool labelled = test::eventually(
        [&] {
          image = window->grab();
          if (!image) return false;
          const Panel p = find_panel(*image, theme);
          return p.found() && std::any_of(p.circles.begin(), p.circles.end(), [&](double y) {
                   const Rgb c = at(*image, COLUMNS.label_box, static_cast<int>(y));
                   return c == theme.box_cq || c == theme.box_other;
                 });
        },
        test::RUN_LIMIT);
    return labelled ? image : std::nullopt;
  }

  void close_and_wait() {
    ASSERT_TRUE(window->close_like_wm());
    const test::ExitStatus status = run->wait();
    ASSERT_TRUE(status.exited_with(0)) << status.describe() << run->report();
  }

  Settings stored(bool rx_locked = false) const {
    Settings s = default_settings(data_folder());
    s.rx_locked = rx_locked;
    return s;
  }

  test::XvfbServer xvfb;
  test::PulseServer pulse{{test::NullSink{.name = "out", .description = "Uscita"}}};
  test::TempDir data;
  std::unique_ptr<test::ProgramRun> run;
  std::optional<test::ProgramWindow> window;
};

TEST_F(CentralPanelWindow, TheScreenshotShowsThePanelInTheDarkTheme) {
  const fs::path shot = data / "shot.png";
  start(std::nullopt, {"--screenshot", shot.string()});
  const test::ExitStatus status = run->wait(test::RUN_LIMIT);
  ASSERT_TRUE(status.exited_with(0)) << status.describe() << run->report();
  const std::string bytes = test::read_file(shot);
  const Result<RgbaImage> image = decode_png(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(image.ok());
  check_picture(image.value(), DARK);
}

TEST_F(CentralPanelWindow, TheLightThemeHasItsOwnColours) {
  Settings s = stored();
  s.dark_mode = false;
  start(s);
  const std::optional<RgbaImage> image = picture_with_labels(LIGHT);
  ASSERT_TRUE(image.has_value()) << run->report();
  check_picture(*image, LIGHT);
  close_and_wait();
}

// The carriers of the demonstration stations that keep their frequency (one in seven drifts)
// and have no other station within 150 Hz.
std::vector<double> lone_steady_stations() {
  std::vector<double> out;
  const auto carrier = [](std::size_t k) {
    return 7000000.0 + DEMO_STATIONS[k].offset_khz * 1000.0;
  };
  for (std::size_t k = 0; k < DEMO_STATIONS.size(); ++k) {
    bool alone = k % 7 != 3;
    for (std::size_t j = 0; j < DEMO_STATIONS.size(); ++j) {
      if (j != k && std::fabs(carrier(j) - carrier(k)) < 150.0) alone = false;
    }
    if (alone) out.push_back(carrier(k));
  }
  return out;
}

TEST_F(CentralPanelWindow, AClickNearAStationTunesExactlyToIt) {
  start(stored());
  const std::optional<RgbaImage> image = picture_with_labels(DARK);
  ASSERT_TRUE(image.has_value()) << run->report();
  const Panel p = find_panel(*image, DARK);
  // The view is centred on the receive frequency at 15 Hz per point.
  const auto y_of = [&](double f) { return p.rx_line() - (f - stored().rx_hz) / 15.0; };
  const auto f_of = [&](double y) { return stored().rx_hz - (y - p.rx_line()) * 15.0; };
  // A station whose decoder's circle is up, away from the receive frequency and the edges.
  std::optional<double> carrier;
  for (const double f : lone_steady_stations()) {
    const double y = y_of(f);
    const bool decoded = std::any_of(p.circles.begin(), p.circles.end(),
                                     [&](double c) { return std::fabs(c - y) < 1.6; });
    if (decoded && std::fabs(y - p.rx_line()) > 15.0 && y > p.top + 15 && y < p.bottom - 15) {
      carrier = f;
      break;
    }
  }
  ASSERT_TRUE(carrier.has_value());
  // The decoder's frequency wanders up to a bin (23.4 Hz) either side of the carrier between
  // publications, so the click goes 15 to 30 Hz beside the carrier: the station's decoder is then
  // always within the click's reach of 60 Hz, and no other decoder is.
  const int click_y = static_cast<int>(std::lround(y_of(*carrier) + 1.5));
  const double pointer_hz = f_of(click_y);
  ASSERT_GE(std::fabs(pointer_hz - *carrier), 15.0);
  ASSERT_LE(std::fabs(pointer_hz - *carrier), 30.0);
  ASSERT_TRUE(window->click(400, click_y));
  close_and_wait();
  const Settings saved = load_settings(data_folder());
  // Tuned to a decoder, not to the pointer: a decoder's frequency is its own, not one of the
  // pointer's rows. It is the station's: within a bin of the carrier.
  EXPECT_NE(saved.rx_hz, pointer_hz);
  EXPECT_LE(std::fabs(saved.rx_hz - *carrier), 23.4375) << saved.rx_hz;
}

TEST_F(CentralPanelWindow, ALockedReceiveFrequencyStaysWhereItIs) {
  start(stored(true));
  const std::optional<RgbaImage> image = picture_with_labels(DARK);
  ASSERT_TRUE(image.has_value()) << run->report();
  const Panel p = find_panel(*image, DARK);
  ASSERT_TRUE(window->click(400, p.rx() + 60));
  close_and_wait();
  const Settings saved = load_settings(data_folder());
  EXPECT_EQ(saved.rx_hz, stored().rx_hz);
  EXPECT_TRUE(saved.rx_locked);
}

TEST_F(CentralPanelWindow, TheWheelOnTheScaleWidensTheFilterAndCtrlWheelZooms) {
  start(stored());
  const std::optional<RgbaImage> image = picture_with_labels(DARK);
  ASSERT_TRUE(image.has_value()) << run->report();
  const Panel p = find_panel(*image, DARK);
  const int y = p.rx() + 80;
  ASSERT_TRUE(window->wheel(COLUMNS.waterfall_right + 40, y, 1));
  // Ctrl held in the frames before the notch, with it and after it.
  ASSERT_TRUE(window->key_down("ctrl"));
  ASSERT_TRUE(window->wheel(400, y, 1));
  ASSERT_TRUE(window->key_up("ctrl"));
  close_and_wait();
  const Settings saved = load_settings(data_folder());
  EXPECT_EQ(saved.filter_bw, 337.5f);
  EXPECT_DOUBLE_EQ(saved.hz_per_px, 15.0 / std::exp(0.25));
  EXPECT_EQ(saved.rx_hz, stored().rx_hz);
}

}  // namespace
}  // namespace koral
