// The central panel in real frames of the toolkit, with the engine running but no source: the
// engine's state is the test's own, and the mouse is fed to the toolkit as its backend would.
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <chrono>
#include <cmath>
#include <thread>

#include "support/gui/fake_shell.hpp"
#include "support/gui/screen.hpp"
#include "support/no_sound_server.hpp"
#include "support/temp_dir.hpp"
#include "ui/app.hpp"
#include "ui/central/draw.hpp"
#include "ui/central/layout.hpp"
#include "ui/central/look.hpp"
#include "ui/central/scale.hpp"
#include "ui/fonts.hpp"
#include "ui/frame.hpp"
#include "ui/status_bar.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;

constexpr float WR = 1360.0f - 446.0f;  // the waterfall's right edge in a 1360-point window

class PanelFrames : public testing::Test {
 protected:
  test::NoSoundServer no_sound;
  test::TempDir dir;
  test::HeadlessGui gui;
  test::FakeShell shell;
  std::unique_ptr<App> app;

  void SetUp() override {
    app = make_app(shell, AppOptions{.data_dir = dir.path(),
                                     .open_source = [](const StartParams&) -> Result<OpenedSource> {
                                       return Failure{"nessuna sorgente"};
                                     }});
    wait_for_engine();
    push_rows(20);
    for (int i = 0; i < 3; ++i) frame();  // the toolbar's height settles in its first frames
  }

  void wait_for_engine() {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!app->engine.caught_up(taken()) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(app->engine.caught_up(taken()));
  }

  std::uint64_t taken() {
    return app->engine.engine_state.with([](const EngineState& s) { return s.starts_taken; });
  }

  void push_rows(int count) {
    app->engine.engine_state.with([&](EngineState& s) {
      std::vector<std::uint8_t> row(s.waterfall_width);
      for (int i = 0; i < count; ++i) {
        for (std::size_t b = 0; b < row.size(); ++b)
          row[b] = static_cast<std::uint8_t>((b * 7 + i) % 97 + 60);
        push_row(s, row);
      }
    });
  }

  void set_decoders(std::vector<DecoderSnapshot> decoders) {
    app->engine.engine_state.with([&](EngineState& s) { s.decoders = std::move(decoders); });
  }

  void frame() {
    gui.frame(shell, [&] { update(*app, shell); });
  }
  void move(float x, float y) {
    ImGui::GetIO().MousePos = ImVec2(x, y);
    frame();
  }
  void button(bool down) {
    ImGui::GetIO().MouseDown[0] = down;
    frame();
  }
  void click(float x, float y) {
    move(x, y);
    button(true);
    button(false);
  }
  void wheel(float x, float y, float notches, bool ctrl = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x, y);
    io.KeyCtrl = ctrl;
    io.MouseWheel = notches;
    frame();
    io.KeyCtrl = false;
  }

  // The height of a frequency on the panel, found through the pointer's readout.
  float y_of(double f) {
    move(400.0f, 400.0f);
    EXPECT_TRUE(app->view.hover_hz.has_value());
    return 400.0f +
           static_cast<float>((app->view.hover_hz.value_or(0.0) - f) / app->view.view_hz_per_px);
  }

  const test::FakeShell::Texture* texture(const std::string& name) {
    for (const auto& [id, t] : shell.textures) {
      if (t.name == name) return &t;
    }
    return nullptr;
  }
};

DecoderSnapshot station(double freq_hz, std::uint64_t id, const char* call) {
  DecoderSnapshot d;
  d.freq_hz = freq_hz;
  d.id = id;
  d.snr_db = 20.0f;
  d.wpm = 22.0f;
  d.best_call = call;
  d.candidates = {{call, 3}};
  d.verified = true;
  return d;
}

TEST_F(PanelFrames, TheViewCentresAndClampsOnlyOnceTheEngineHasTakenTheLastStart) {
  EXPECT_TRUE(app->view.view_centred);
  EXPECT_EQ(app->view.view_center_hz, app->settings.rx_hz);
  // A Start in flight: what is published is the slice being left, so nothing moves the view.
  ++app->engine.starts_sent;
  app->view.view_centred = false;
  app->view.view_center_hz = 14010000.0;
  frame();
  EXPECT_EQ(app->view.view_center_hz, 14010000.0);
  EXPECT_FALSE(app->view.view_centred);
  --app->engine.starts_sent;  // taken
  frame();
  EXPECT_TRUE(app->view.view_centred);
  EXPECT_EQ(app->view.view_center_hz, app->settings.rx_hz);

  // A band change keeps the wanted view until the new centre is published, then clamps.
  ++app->engine.starts_sent;
  app->view.view_center_hz = 14010000.0;
  frame();
  EXPECT_EQ(app->view.view_center_hz, 14010000.0);
  --app->engine.starts_sent;
  frame();
  const float h = app->panels.central.value();
  EXPECT_LT(app->view.view_center_hz, 7078000.0);
  EXPECT_NEAR(app->view.view_center_hz, 7078000.0 - 15.0 * h / 2.0, 30.0);
}

// "Tutta la banda" asks for an endless zoom and leaves the bound to the panel; with a start on
// its way the centre waits, but a zoom of 1e9 Hz a point would give the scale millions of ticks.
TEST_F(PanelFrames, AWholeBandZoomIsBoundedWhileAStartIsOnItsWay) {
  ++app->engine.starts_sent;
  app->view.view_center_hz = 14010000.0;
  app->view.view_hz_per_px = 1e9;
  frame();
  const float h = app->panels.central.value();
  EXPECT_DOUBLE_EQ(app->view.view_hz_per_px, 96000.0 / h);
  EXPECT_EQ(app->view.view_center_hz, 14010000.0);
  EXPECT_LT(ImGui::GetDrawData()->TotalVtxCount, 20000);
}

TEST_F(PanelFrames, AClickNearAStationTunesExactlyToItAndNotWhenLocked) {
  set_decoders({station(7024780.0, 1, "QX7MZT")});
  frame();
  const float y = y_of(7024780.0);
  click(300.0f, y + 1.0f);  // 15 Hz off
  EXPECT_EQ(app->settings.rx_hz, 7024780.0);
  EXPECT_EQ(app->engine.engine_params.copy().rx_hz, 7024780.0);

  app->settings.rx_locked = true;
  click(300.0f, y_of(7024180.0));
  EXPECT_EQ(app->settings.rx_hz, 7024780.0);
  EXPECT_EQ(app->status_line,
            "Ricezione bloccata: togli \"Blocca RX\" per sintonizzare con il clic");
  // Its label still tunes, exactly.
  set_decoders({station(7024780.0, 1, "QX7MZT"), station(7023500.0, 2, "QJ8WVN")});
  frame();
  click(1360.0f - 340.0f, y_of(7023500.0));
  EXPECT_EQ(app->settings.rx_hz, 7023500.0);
}

// At the narrowest window, with an engine error on the row: the message of a click on the
// locked waterfall stands whole while the pointer stays there; later the pointer's frequency
// takes its place again, shown when the row has room for it.
TEST_F(PanelFrames, AMessageJustGivenIsReadWhileThePointerStaysOnTheWaterfall) {
  ImGui::GetIO().DisplaySize = ImVec2(960.0f, 560.0f);
  app->engine.engine_state.with(
      [](EngineState& s) { s.error = "Impossibile aprire il file: Permesso negato"; });
  for (int i = 0; i < 3; ++i) frame();
  app->settings.rx_locked = true;
  click(300.0f, 300.0f);
  frame();
  const std::string message(RX_LOCKED_MESSAGE);
  ASSERT_EQ(app->status_line, message);
  ASSERT_TRUE(app->view.hover_hz.has_value());
  const std::vector<test::TextOnScreen> shown = test::find_text(message, "##status");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_LE(shown[0].x1, 960.0f);
  EXPECT_EQ(test::find_text("Errore: Impossibile aprire il file: Permesso negato", "##status").size(),
            1u);

  app->status_line.give(message, MonoClock::now() - FRESH_MESSAGE);
  frame();
  EXPECT_TRUE(test::find_text(message, "##status").empty());
  EXPECT_TRUE(test::find_text("Cursore ", "##status").empty());  // no room beside the error
  app->engine.engine_state.with([](EngineState& s) { s.error.reset(); });
  frame();
  const std::string cursor = "Cursore " + format_khz(*app->view.hover_hz) + " kHz";
  const std::vector<test::TextOnScreen> pointer = test::find_text(cursor, "##status");
  ASSERT_EQ(pointer.size(), 1u);
  EXPECT_LE(pointer[0].x1, 960.0f);
}

// A station whose decoder's frequency wanders by a detection bin between publications, as the
// engine's estimate does: its label keeps its height; once the decoder has moved on, the label
// follows.
TEST_F(PanelFrames, AStationsLabelStaysStillWhileItsFrequencyWandersWithinABin) {
  const double bin =
      app->engine.engine_state.with([](const EngineState& s) { return 2.0 * s.hz_per_bin; });
  const auto label_top = [&](double freq_hz) {
    set_decoders({station(freq_hz, 7, "QX7MZT")});
    frame();
    const std::vector<test::TextOnScreen> found = test::find_text("QX7MZT", "##central");
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? 0.0f : found[0].y0;
  };
  const double f = 7025180.0;
  const float first = label_top(f);
  for (const double wander : {bin, -bin, bin * 0.5, -bin}) {
    EXPECT_EQ(label_top(f + wander), first) << wander;
  }
  EXPECT_LT(label_top(f + 3.0 * bin), first - 5.0f);  // three bins higher: 9 points up
}

TEST_F(PanelFrames, APressThatMovesBeyondTheThresholdScrollsInsteadOfTuning) {
  const double rx = app->settings.rx_hz;
  const double centre = app->view.view_center_hz;
  move(300.0f, 300.0f);
  button(true);
  move(300.0f, 330.0f);  // beyond the toolkit's drag threshold
  move(300.0f, 340.0f);
  button(false);
  EXPECT_EQ(app->settings.rx_hz, rx);
  EXPECT_GT(app->view.view_center_hz, centre);  // dragged down: higher frequencies
  EXPECT_FALSE(app->view.drag_mode.has_value());
}

// The pointer moved in steps of 2 points, as a hand moves it: the toolkit calls it a drag only
// after a few, and the view still follows every point since the press, on the waterfall and on
// the scale away from the receive marker.
TEST_F(PanelFrames, ADragMovesTheViewByTheWholeMovementSinceThePress) {
  const struct {
    const char* name;
    float x;
    float distance;
  } cases[] = {{"waterfall", 300.0f, 100.0f}, {"scale", WR + 40.0f, 40.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double centre = app->view.view_center_hz;
    const double hz_per_px = app->view.view_hz_per_px;
    move(c.x, 250.0f);
    button(true);
    for (float y = 252.0f; y <= 250.0f + c.distance; y += 2.0f) move(c.x, y);
    button(false);
    EXPECT_DOUBLE_EQ(app->view.view_center_hz, centre + c.distance * hz_per_px);
    app->view.view_center_hz = centre;
    frame();
  }
}

TEST_F(PanelFrames, TheWheelWorksOnlyOverThePanelAndCtrlWheelZoomsAboutThePointer) {
  wheel(WR + 30.0f, 300.0f, 1.0f);  // one notch over the scale
  EXPECT_EQ(app->settings.filter_bw, 337.5f);
  EXPECT_EQ(app->engine.engine_params.copy().filter_bw, 337.5f);

  const double centre = app->view.view_center_hz;
  wheel(300.0f, 5.0f, 1.0f);  // over the menu bar, not the panel
  EXPECT_EQ(app->view.view_center_hz, centre);
  EXPECT_EQ(app->settings.filter_bw, 337.5f);

  move(300.0f, 250.0f);
  const double under = app->view.hover_hz.value();
  wheel(300.0f, 250.0f, 1.0f, true);
  EXPECT_NEAR(app->view.view_hz_per_px, 15.0 / std::exp(0.25), 1e-9);
  move(300.0f, 250.0f);
  EXPECT_NEAR(app->view.hover_hz.value(), under, 1e-6);
  EXPECT_EQ(app->settings.filter_bw, 337.5f);

  const double zoomed = app->view.view_center_hz;
  wheel(300.0f, 250.0f, -1.0f);  // towards the user: lower frequencies
  EXPECT_NEAR(app->view.view_center_hz, zoomed - 50.0 * app->view.view_hz_per_px, 1e-6);
}

TEST_F(PanelFrames, TheStripMovesTheViewAndItsDoubleClickTunes) {
  const float h = app->panels.central.value();
  const float top = y_of(app->view.view_center_hz) - h / 2.0f;  // the panel's top
  const float strip_x = 1360.0f - 60.0f;
  const double rx = app->settings.rx_hz;
  click(strip_x, top + 18.0f + (h - 18.0f) * 0.75f);  // a quarter of the slice above its bottom
  frame();
  EXPECT_NEAR(app->view.view_center_hz, 7030000.0 - 48000.0 + 24000.0, 400.0);
  EXPECT_EQ(app->settings.rx_hz, rx);
  button(true);  // the second press of a double click
  button(false);
  EXPECT_NEAR(app->settings.rx_hz, 7030000.0 - 48000.0 + 24000.0, 400.0);
  EXPECT_NEAR(app->view.view_center_hz, app->settings.rx_hz, 1.0);
}

TEST_F(PanelFrames, TheWaterfallTextureIsMadeOnceThenGetsItsNewColumnsOnly) {
  const test::FakeShell::Texture* made = texture("waterfall");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->linear);
  EXPECT_EQ(made->height, static_cast<std::uint32_t>(WR));  // one texture row per column
  EXPECT_EQ(made->width, static_cast<std::uint32_t>(app->panels.central.value()));
  ASSERT_NE(texture("overview"), nullptr);
  EXPECT_EQ(texture("overview")->width, 128u);
  const int uploads = made->uploads;
  frame();  // nothing new: nothing uploaded
  EXPECT_EQ(made->uploads, uploads);
  push_rows(3);
  frame();
  EXPECT_GT(made->rect_uploads, 0);
  EXPECT_LE(made->uploads, uploads + 2);
  const std::size_t textures = shell.textures.size();
  for (int i = 0; i < 5; ++i) {
    push_rows(1);
    frame();
  }
  EXPECT_EQ(shell.textures.size(), textures);
}

// With the program's own font, at every zoom, on the demonstration band and on 10 m, in kHz and
// relative: every major tick finds a place for its label clear of the tick lines and of the
// receive marker at the view's centre.
TEST(TickLabels, EveryLabelFindsAPlaceAtEveryZoom) {
  test::HeadlessGui gui;
  const Fonts fonts = load_fonts();
  gui.build_fonts();
  ImFont* font = fonts.sans11 ? fonts.sans11 : ImGui::GetFont();
  constexpr Rect PANEL{0.0f, 60.0f, 1360.0f, 690.0f};
  int labels = 0;
  for (const double centre : {7024180.0, 28025500.0}) {
    const Slice slice{.span = 192000.0, .centre = centre, .lo = centre - 96000.0,
                      .hi = centre + 96000.0};
    for (const bool rel : {false, true}) {
      for (double hz_per_px = 1.0; hz_per_px < 250.0; hz_per_px *= 1.07) {
        const CentralLayout g = central_layout(PANEL, centre, hz_per_px, slice);
        const double step = tick_step(hz_per_px);
        const float minor_px = static_cast<float>(step / 5.0 / hz_per_px);
        const std::array<Rect, 2> marker{scale_passband(g, centre, 300.0f),
                                         scale_rx_line(g, centre)};
        for (const Tick& t : scale_ticks(g.f_bottom(), g.f_top(), step)) {
          if (!t.major) continue;
          const std::string label = tick_label(t.hz, step, rel, centre);
          const std::optional<Point> at = tick_label_place(
              g, g.y_of(t.hz), minor_px, tick_label_metrics(font, 11.0f, label), marker);
          EXPECT_TRUE(at.has_value()) << label << " at " << hz_per_px << " Hz per point";
          ++labels;
        }
      }
    }
  }
  EXPECT_GT(labels, 1000);
}

}  // namespace
}  // namespace koral
