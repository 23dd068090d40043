// The central panel's own work in one frame, at the window's default size, on a full waterfall
// ring of 96 or 192 kHz with 120 decoders, while rows arrive as the engine sends them (three per
// 30 ms frame, the noise floor and the decoders republished every 100 ms): milliseconds per
// frame for the whole panel, and the longest hold of the engine state's lock the panel took
// with the number of its holds longer than 0.2 ms. Its parts alone: the waterfall picture, the
// label column's layout and the whole-band strip's picture.
// Arguments: sample rate; 0 with the decoders spread over the slice, 1 with all of them in view;
// 0 with the view still, 1 with the view moving every frame (a drag: the waterfall is made anew).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/engine_state.hpp"
#include "support/gui/fake_shell.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"
#include "ui/central/labels.hpp"
#include "ui/central/layout.hpp"
#include "ui/central/pictures.hpp"
#include "ui/frame_inputs.hpp"
#include "ui/panels.hpp"
#include "ui/waterfall_image.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int ROWS_PER_FRAME = 3;

Clock::duration& longest_hold() {
  thread_local Clock::duration longest{};
  return longest;
}

// Holds longer than the 0.2 ms the engine may wait, and all holds.
std::int64_t& long_holds() {
  thread_local std::int64_t count = 0;
  return count;
}
std::int64_t& holds() {
  thread_local std::int64_t count = 0;
  return count;
}

void note_hold(Clock::duration held) {
  longest_hold() = std::max(longest_hold(), held);
  ++holds();
  if (held > 200us) ++long_holds();
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::filesystem::path quiet_folder() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("koral-panel-bench-" + std::to_string(std::random_device{}()));
  Settings s = default_settings(dir);
  s.mute = true;
  save_settings(s, dir);
  return dir;
}

// Noise around the floor with a few carriers, as the band's rows look.
std::vector<std::vector<std::uint8_t>> band_rows(std::size_t width, std::size_t count) {
  std::mt19937 random(3);
  std::vector<std::vector<std::uint8_t>> rows(count, std::vector<std::uint8_t>(width));
  for (std::size_t r = 0; r < count; ++r) {
    for (std::size_t b = 0; b < width; ++b) {
      rows[r][b] = static_cast<std::uint8_t>(50 + random() % 20 + (b % 97 == 0 ? 60 : 0));
    }
  }
  return rows;
}

std::vector<DecoderSnapshot> decoders(const Slice& slice, double rx, bool crowded) {
  std::vector<DecoderSnapshot> out;
  const char* texts = "CQ CQ DE QX7MZT QX7MZT K  QX7MZT DE QJ8WVN 5NN TU ";
  for (std::size_t i = 0; i < 120; ++i) {
    DecoderSnapshot d;
    d.id = i + 1;
    d.freq_hz = crowded ? rx - 4500.0 + 75.0 * static_cast<double>(i)
                        : slice.lo + (static_cast<double>(i) + 0.5) * slice.span / 120.0;
    d.snr_db = 5.0f + static_cast<float>(i % 30);
    d.wpm = 18.0f + static_cast<float>(i % 15);
    const std::string call =
        "Q" + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i % 10) + "XYZ";
    d.candidates = {{call, 3}, {"QJ8WVN", 1}, {"QA1AA", 1}};
    d.best_call = call;
    d.verified = true;
    d.cq = i % 3 == 0;
    d.de = i % 3 == 1;
    d.qrl = i % 7 == 0;
    if (i % 4 == 0) d.report = "5NN";
    d.active = i % 2 == 0;
    for (std::size_t k = 0; k < 300; ++k) {
      d.text.push_back(TextEntry{static_cast<char32_t>(texts[k % 50]), 12.0f});
    }
    out.push_back(std::move(d));
  }
  return out;
}

// The interface's copy of the newest `wanted` rows of a full ring of 2048 band rows.
RingCopy full_ring_copy(std::size_t width, std::uint64_t wanted) {
  const std::vector<std::vector<std::uint8_t>> rows = band_rows(width, 2048);
  EngineState ring = new_engine_state();
  FreshRing fresh = fresh_ring(width);
  reset_ring(ring, fresh);
  for (const auto& row : rows) push_row(ring, row);
  RingCopy copy;
  prepare_ring_copy(copy, width, 2048);
  sync_ring_copy(copy, ring, wanted);
  return copy;
}

void BM_CentralPanel(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  const bool crowded = state.range(1) != 0;
  const bool moving = state.range(2) != 0;
  const std::filesystem::path dir = quiet_folder();
  test::HeadlessGui gui(1360.0f, 820.0f);
  test::FakeShell shell;
  std::unique_ptr<App> app = make_app(
      shell,
      AppOptions{.data_dir = dir, .open_source = [](const StartParams&) -> Result<OpenedSource> {
                   return Failure{"nessuna sorgente"};
                 }});
  while (app->engine.engine_state.with([](const EngineState& s) { return s.starts_taken; }) <
         app->engine.starts_sent) {
    std::this_thread::sleep_for(1ms);
  }
  const std::size_t width = rate > 100000.0 ? 8192 : 4096;
  const std::vector<std::vector<std::uint8_t>> rows = band_rows(width, 2048 + 64);
  const Slice slice{rate, 7030000.0, 7030000.0 - rate / 2.0, 7030000.0 + rate / 2.0};
  const std::vector<DecoderSnapshot> published = decoders(slice, app->settings.rx_hz, crowded);
  FreshRing fresh = fresh_ring(width);
  app->engine.engine_state.with([&](EngineState& s) {
    reset_ring(s, fresh);
    s.sample_rate = rate;
    s.hz_per_bin = rate / static_cast<double>(width);
    s.noise_floor_db = -118.0f;
    for (std::size_t i = 0; i < 2048; ++i) push_row(s, rows[i]);
    s.decoders = published;
  });
  // One real frame lays the window out; the panel then runs in a window of the same size.
  gui.frame(shell, [&] { update(*app, shell); });
  const float panel_h = app->panels.central.value_or(600.0f);
  // The panel's part of the frame's read of the engine, then the panel.
  FrameInputs frame;
  const auto panel = [&] {
    read_frame_inputs(app->engine.engine_state, frame, app->central_cache->rows,
                      rows_wanted(1360.0f));
    ImGui::SetNextWindowPos(ImVec2(0.0f, 820.0f - panel_h - 130.0f));
    ImGui::SetNextWindowSize(ImVec2(1360.0f, panel_h));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    if (ImGui::Begin("##central", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoScrollWithMouse)) {
      draw_central_panel(*app, shell, frame);
    }
    ImGui::End();
    ImGui::PopStyleVar();
  };
  ImGui::GetIO().MousePos = ImVec2(1100.0f, 400.0f);  // resting on the label column
  for (int i = 0; i < 5; ++i) gui.frame(shell, panel);

  double total_ms = 0.0, worst_ms = 0.0;
  longest_hold() = {};
  holds() = 0;
  long_holds() = 0;
  std::size_t next_row = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    app->engine.engine_state.with([&](EngineState& s) {
      for (int r = 0; r < ROWS_PER_FRAME; ++r) push_row(s, rows[next_row++ % rows.size()]);
      if (frames % 3 == 0) {
        s.noise_floor_db += 0.05f;
        s.decoders = published;
      }
    });
    if (frames % 4 == 0) app->palette_timer -= 121ms;  // the strip's 120 ms have passed
    if (moving) app->view.view_center_hz += 15.0 * (frames % 2 == 0 ? 1.0 : -1.0);
    ++frames;
    observe_holds_on_this_thread(note_hold);
    const Clock::time_point t0 = Clock::now();
    gui.frame(shell, panel);
    const Clock::duration took = Clock::now() - t0;
    observe_holds_on_this_thread(nullptr);
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    total_ms += ms(took);
    worst_ms = std::max(worst_ms, ms(took));
  }
  const double n = static_cast<double>(frames);
  state.counters["ms_per_frame"] = total_ms / n;
  state.counters["worst_frame_ms"] = worst_ms;
  state.counters["longest_hold_ms"] = ms(longest_hold());
  state.counters["holds_over_0_2ms"] = static_cast<double>(long_holds());
  state.counters["holds"] = static_cast<double>(holds());
  app.reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CentralPanel)
    ->ArgNames({"rate", "crowded", "moving"})
    ->Args({96000, 0, 0})
    ->Args({192000, 0, 0})
    ->Args({96000, 1, 0})
    ->Args({192000, 1, 0})
    ->Args({96000, 0, 1})
    ->Args({192000, 0, 1})
    ->UseManualTime()
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

// The waterfall picture made anew (a moved view) or recoloured (a new noise floor), without the
// toolkit and the upload: 914 columns of 600 rows on a full ring.
void BM_WaterfallPicture(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  const bool recolour = state.range(1) != 0;
  const std::size_t width = rate > 100000.0 ? 8192 : 4096;
  const RingCopy copy = full_ring_copy(width, 914);
  WaterfallPicture picture;
  PictureInputs in{.view_center_hz = 7024180.0,
                   .hz_per_px = state.range(2) / 1000.0,
                   .low_edge_hz = 7030000.0 - rate / 2.0,
                   .hz_per_bin = rate / static_cast<double>(width),
                   .noise_floor_db = -118.0f};
  update_waterfall_picture(picture, copy, 914, 600, in);
  for (auto _ : state) {
    if (recolour) {
      in.noise_floor_db += 0.01f;
    } else {
      in.view_center_hz += in.hz_per_px;
    }
    benchmark::DoNotOptimize(update_waterfall_picture(picture, copy, 914, 600, in));
  }
}
BENCHMARK(BM_WaterfallPicture)
    ->ArgNames({"rate", "recolour", "mhz_per_px"})
    ->Args({96000, 0, 15000})
    ->Args({192000, 0, 15000})
    ->Args({96000, 1, 15000})
    ->Args({96000, 0, 150000})
    ->Args({192000, 0, 300000})
    ->Unit(benchmark::kMillisecond);

// The label column laid out for 120 decoders (spread over the slice or all in view) in the
// toolkit's font, with the pointer on a circle for the tooltip.
void BM_LabelColumn(benchmark::State& state) {
  const bool crowded = state.range(0) != 0;
  test::HeadlessGui gui(1360.0f, 820.0f);
  gui.build_fonts();
  const double rx = 7024180.0;
  const Slice slice{96000.0, 7030000.0, 7030000.0 - 48000.0, 7030000.0 + 48000.0};
  const std::vector<DecoderSnapshot> published = decoders(slice, rx, crowded);
  const CentralLayout g = central_layout(Rect{0.0f, 100.0f, 1360.0f, 690.0f}, rx, 15.0, slice);
  ImFont* font = ImGui::GetFont();
  const MeasureLabel measure = [&](std::string_view t, PanelFont f) {
    const float wrap = f == PanelFont::Tooltip ? TOOLTIP_WRAP_WIDTH : 0.0f;
    const ImVec2 size =
        font->CalcTextSizeA(13.0f, FLT_MAX, wrap, t.data(), t.data() + t.size());
    return Point{size.x, size.y};
  };
  LabelColumnLayout column;
  LabelAnchors anchors;
  std::vector<double> shown;
  const std::optional<Point> hover = Point{g.label_columns.circle_x, g.y_of(rx)};
  for (auto _ : state) {
    anchor_labels(anchors, published, 23.4375, 1, shown);
    lay_out_label_column(column, published, g,
                         LabelOptions{.rx_hz = rx, .filter_bw = 300.0f, .shown_hz = shown}, hover,
                         measure);
    benchmark::DoNotOptimize(column.labels.data());
  }
}
BENCHMARK(BM_LabelColumn)->ArgNames({"crowded"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole-band strip's picture made anew from a full ring, 600 rows tall.
void BM_OverviewPicture(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  const std::size_t width = rate > 100000.0 ? 8192 : 4096;
  const RingCopy copy = full_ring_copy(width, OVERVIEW_RING_ROWS);
  OverviewPicture picture;
  float floor_db = -118.0f;
  for (auto _ : state) {
    floor_db += 0.01f;
    build_overview(picture, copy, 600, build_palette(0.0f, 0.5f, 1.0f, floor_db));
    benchmark::DoNotOptimize(picture.pixels.data());
  }
}
BENCHMARK(BM_OverviewPicture)
    ->ArgNames({"rate"})
    ->Arg(96000)
    ->Arg(192000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace koral
