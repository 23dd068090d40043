/*
 * Draws the central panel once per frame: the waterfall, its frequency scale, the decoder labels
 * and the whole-band strip, and turns the mouse into steps on the view and the settings. A frame
 * first copies engine state and new ring rows under the engine's lock, then builds textures and
 * paints from those copies without it. One invisible button covers the panel, and its pointer
 * reading is passed to the step functions and to two of the painters. Steps take the App by
 * reference and geometry depends on it, so the geometry is computed again after them. Pictures,
 * rows, decoders and label buffers live in a cache that outlasts the frame.
 */
#include "ui/waterfall_panel.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <span>
#include <string>

#include "platform/saturate.hpp"
#include "ui/app.hpp"
#include "ui/central_panel.hpp"
#include "ui/frequency_scale.hpp"
#include "ui/mouse.hpp"
#include "ui/panels.hpp"
#include "ui/view.hpp"
#include "ui/waterfall_image.hpp"

namespace koral {

namespace {

// What the panel copies of the engine's state in its first hold, with the rows that arrived.
struct StateCopy {
  Slice slice{};
  double hz_per_bin = 0.0;
  std::uint64_t bins = 0;
  std::uint64_t ring_rows = 0;
  std::uint64_t filled = 0;
  float noise_floor_db = 0.0f;
  std::uint64_t starts_taken = 0;
  // False when the ring's geometry still differed from the copy's at the last attempt; the
  // waterfall picture is then left as it was for this frame.
  bool rows_copied = false;
};

// Reads the state and the new rows in one hold, so the slice, the bin width and the noise floor
// belong to the same moment as the rows. At most two holds are taken: if the ring changes geometry
// again between them, the result comes back with rows_copied false and a later frame tries again.
StateCopy copy_state(App& app, RingCopy& rows, std::uint64_t wanted) {
  const auto take = [&] {
    return app.engine.engine_state.with([&](const EngineState& s) {
      StateCopy c;
      // The slice spans half the sample rate on each side of the centre: 192000 Hz around 14100000
      // Hz gives 14004000 to 14196000 Hz.
      c.slice = Slice{.span = s.sample_rate,
                      .centre = s.centre_hz,
                      .lo = s.centre_hz - s.sample_rate / 2.0,
                      .hi = s.centre_hz + s.sample_rate / 2.0};
      c.hz_per_bin = s.hz_per_bin;
      c.bins = s.waterfall_width;
      c.ring_rows = s.waterfall_rows;
      c.filled = s.waterfall_filled;
      c.noise_floor_db = s.noise_floor_db;
      c.starts_taken = s.starts_taken;
      c.rows_copied = sync_ring_copy(rows, s, wanted);
      return c;
    });
  };
  StateCopy c = take();
  if (!c.rows_copied) {
    // A ring of a new width: the copy grows outside the lock, then takes the rows.
    prepare_ring_copy(rows, c.bins, c.ring_rows);
    // The whole state is read again, not just the rows, because the engine may have moved on while
    // the lock was free.
    c = take();
  }
  return c;
}

ImVec2 vec(Point p) { return ImVec2(p.x, p.y); }

struct SizedFont {
  ImFont* font;
  float size;
};

// A font that was not loaded is replaced by ImGui's current one at the requested size, so callers
// can use the result's font pointer without a check.
SizedFont sized(ImFont* font, float size) {
  return SizedFont{font ? font : ImGui::GetFont(), size};
}

SizedFont label_font(const Fonts& f, LabelFont which) {
  switch (which) {
    case LabelFont::Prefix:
      return sized(f.sans13, 13.0f);
    case LabelFont::Call:
      return sized(f.sans13_5, 13.5f);
    case LabelFont::Candidate:
      return sized(f.sans13, 13.0f);
    case LabelFont::Raw:
      return sized(f.mono12, 12.0f);
    case LabelFont::Tag:
      return sized(f.sans11, 11.0f);
    case LabelFont::Tooltip:
      return sized(f.mono12, 12.0f);
  }
  // Every case above returns, so only a value outside those listed arrives here.
  return sized(nullptr, 13.0f);
}

// Measures with the same font, size and wrap width that text() draws with; the two must be given
// equal values or centred and boxed text will not fit. A wrap of 0 means no wrapping.
Point text_size(SizedFont f, std::string_view text, float wrap = 0.0f) {
  const ImVec2 s =
      f.font->CalcTextSizeA(f.size, FLT_MAX, wrap, text.data(), text.data() + text.size());
  return Point{s.x, s.y};
}

void text(ImDrawList* draw, SizedFont f, Point at, Colour colour, std::string_view t,
          float wrap = 0.0f) {
  draw->AddText(f.font, f.size, vec(at), colour, t.data(), t.data() + t.size(), wrap);
}

void fill(ImDrawList* draw, const Rect& r, Colour colour, float rounding = 0.0f) {
  draw->AddRectFilled(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), colour, rounding);
}

void line(ImDrawList* draw, Point a, Point b, Colour colour, float thickness) {
  draw->AddLine(vec(a), vec(b), colour, thickness);
}

// The toolkit's mouse of this frame, for the panel's one interaction item (just submitted).
PointerInput read_pointer(const PanelGeometry& g, bool released_on_item) {
  const ImGuiIO& io = ImGui::GetIO();
  PointerInput in;
  const bool known = ImGui::IsMousePosValid();
  const Point mouse{io.MousePos.x, io.MousePos.y};
  // While the button is held the panel's item is active and would block the hover test; the flag
  // keeps the hover position alive during a drag.
  if (known && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
    in.hover = mouse;
  }
  in.ctrl = io.KeyCtrl;
  in.shift = io.KeyShift;
  if (in.hover) {
    const float dy = io.MouseWheel * WHEEL_POINTS_PER_NOTCH;
    const float dx = io.MouseWheelH * WHEEL_POINTS_PER_NOTCH;
    // With Ctrl the vertical wheel becomes a zoom factor and nothing scrolls; without it both axes
    // scroll. No vertical movement leaves the zoom unset.
    if (in.ctrl) {
      if (dy != 0.0f) in.zoom = wheel_zoom(dy);
    } else {
      in.dx = dx;
      in.dy = dy;
    }
  }
  const bool active = ImGui::IsItemActive();
  const float threshold = io.MouseDragThreshold;
  // ImGui keeps the largest squared distance from the press, hence the squared threshold: 6 pixels
  // compares with 36. A pointer that wanders off and comes back to where it started still counts
  // as moved, so it ends as a drag and not as a click.
  const bool moved = io.MouseDragMaxDistanceSqr[0] >= threshold * threshold;
  // On the frame of the release the item is no longer active, so the release is tested as well;
  // otherwise a click would arrive without its press position and area.
  if (active || released_on_item) {
    in.press = Point{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
    in.press_area = area_at(g, *in.press);
    if (known) in.pointer = mouse;
  }
  in.clicked = released_on_item && !moved;
  in.dragging = active && io.MouseDown[0] && moved;
  // Movement since the previous frame, while drag_total_dy is measured from the press. Both are 0
  // outside a drag, and the total is also 0 while the pointer's position is unknown.
  in.drag_dy = in.dragging ? io.MouseDelta.y : 0.0f;
  in.drag_total_dy = in.dragging && in.press && in.pointer ? in.pointer->y - in.press->y : 0.0f;
  // ImGui reports a double click on the second press, not on its release, so this is set while the
  // item is active and can precede the clicked flag of the same gesture.
  in.double_clicked = active && io.MouseDoubleClicked[0];
  return in;
}

void update_waterfall(App& app, ShellContext& shell, CentralPanelCache& cache, const StateCopy& c,
                      std::uint32_t width, std::uint32_t height) {
  const Settings& s = app.settings;
  const WaterfallCacheKey key =
      waterfall_cache_key(cache.rows.newest, width, height, app.view_center_hz, app.view_hz_per_px,
                          c.noise_floor_db, s.brightness, s.contrast, s.gamma);
  // An equal key is not enough to skip the work. A ring reset that brings no new row leaves the
  // row count, and so the key, unchanged; comparing the reset counts catches that. A missing
  // texture also forces the update.
  if (key == cache.waterfall_key && app.waterfall_texture &&
      cache.waterfall.resets == cache.rows.resets) {
    return;
  }
  cache.waterfall_key = key;
  const PictureInputs inputs{.view_center_hz = app.view_center_hz,
                             .hz_per_px = app.view_hz_per_px,
                             .low_edge_hz = c.slice.lo,
                             .hz_per_bin = c.hz_per_bin,
                             .noise_floor_db = c.noise_floor_db,
                             .brightness = s.brightness,
                             .contrast = s.contrast,
                             .gamma = s.gamma};
  const PictureChange change =
      update_waterfall_picture(cache.waterfall, cache.rows, width, height, inputs);
  upload_waterfall(shell, app.waterfall_texture, cache.waterfall, change);
}

// The picture's columns are a ring of texture rows: the part from `start` on fills the left,
// the part before it the right.
void paint_waterfall(ImDrawList* draw, const App& app, const WaterfallPicture& p,
                     const PanelGeometry& g) {
  // Written as a negated comparison so that a NaN edge also returns here.
  if (!app.waterfall_texture || p.width == 0 || !(g.wr() > g.x0)) return;
  const ImTextureID id = app.waterfall_texture->toolkit_id();
  const float w = g.wr() - g.x0;
  const float n = static_cast<float>(p.width);
  // Columns from start to the end of the texture are the older ones and take the left share of the
  // width. With 800 columns and start 200 they are 600 columns, so the split lies at three
  // quarters of the width; the left quad reads v from 0.25 to 1 and the right one from 0 to 0.25.
  const float split = g.x0 + w * static_cast<float>(p.width - p.start) / n;
  const auto quad = [&](float xa, float xb, float va, float vb) {
    // With start 0 the split falls on the right edge and the second quad has no width, so it is
    // dropped.
    if (!(xb > xa)) return;
    // The texture holds time along v and frequency along u, so the picture is transposed here:
    // moving right on the screen changes only v, moving down changes only u.
    draw->AddImageQuad(id, ImVec2(xa, g.y0), ImVec2(xb, g.y0), ImVec2(xb, g.y1), ImVec2(xa, g.y1),
                       ImVec2(0.0f, va), ImVec2(0.0f, vb), ImVec2(1.0f, vb), ImVec2(1.0f, va));
  };
  quad(g.x0, split, static_cast<float>(p.start) / n, 1.0f);
  quad(split, g.wr(), 0.0f, static_cast<float>(p.start) / n);
}

void paint_on_waterfall(ImDrawList* draw, const App& app, const PanelGeometry& g) {
  const double rx = app.settings.rx_hz;
  if (!rx_in_view(g, rx)) return;
  // The passband is filled before the receive line so that the line stays on top of it.
  if (const std::optional<Rect> band = waterfall_passband(g, rx, app.settings.filter_bw)) {
    fill(draw, *band, PASSBAND_FILL);
  }
  const float y = g.y_of(rx);
  line(draw, Point{g.x0, y}, Point{g.wr(), y}, RX_LINE_ON_WATERFALL, 1.0f);
}

void paint_scale(ImDrawList* draw, App& app, const PanelGeometry& g, const PointerInput& in,
                 const CentralColours& colours) {
  const Settings& s = app.settings;
  const float wr = g.wr();
  fill(draw, g.scale(), colours.scale_background);
  line(draw, Point{wr, g.y0}, Point{wr, g.y1}, colours.scale_border, 1.0f);

  for (const BandBar& bar : band_bars(s.band_plan, g.f_top(), g.f_bottom())) {
    fill(draw, band_bar_rect(g, bar), band_bar_colour(bar.kind));
  }

  // The receive marker, painted after the ticks, which their labels keep clear of.
  const double rx = s.rx_hz;
  const bool rx_shown = rx_in_view(g, rx);
  const Rect box = scale_passband(g, rx, s.filter_bw);
  const OffViewMarker off_view = off_view_marker(g, rx > g.f_top());
  const float y_rx = g.y_of(rx);
  // The strip of pixels that the red line below will cover, 22 wide and 1.5 high, as a rectangle
  // the labels can be tested against. It has to follow that line's length and thickness.
  const Rect rx_line{wr, y_rx - 0.75f, wr + 22.0f, y_rx + 0.75f};
  const std::array<Rect, 2> marker{box, rx_line};
  // The span only points at marker or off_view, so both must stay alive and unchanged until the
  // tick loop has finished. When the receive frequency is in view two rectangles are avoided,
  // otherwise just the off-view box.
  const std::span<const Rect> avoid =
      rx_shown ? std::span<const Rect>(marker) : std::span<const Rect>(&off_view.box, 1);

  const double step = tick_step(app.view_hz_per_px);
  // Pixels between neighbouring minor ticks, a fifth of the major step: a step of 1000 Hz at 20 Hz
  // per pixel gives 10 pixels.
  const float minor_px = static_cast<float>(step / 5.0 / app.view_hz_per_px);
  const SizedFont tick_font = sized(app.fonts.sans11, 11.0f);
  for (const Tick& t : scale_ticks(g.f_bottom(), g.f_top(), step)) {
    const float y = g.y_of(t.hz);
    line(draw, Point{wr + 22.0f, y}, Point{wr + (t.major ? 32.0f : 27.0f), y}, colours.tick, 1.0f);
    if (!t.major) continue;
    const std::string label = tick_label(t.hz, step, s.rel_scale, s.rx_hz);
    // A label without an acceptable place is left out, while its tick, already drawn, remains.
    if (const std::optional<Point> at =
            tick_label_place(g, y, minor_px,
                             tick_label_metrics(tick_font.font, tick_font.size, label), avoid)) {
      text(draw, tick_font, *at, colours.tick_label, label);
    }
  }

  if (rx_shown) {
    fill(draw, box, MARKER_FILL, 2.0f);
    draw->AddRect(ImVec2(box.x0, box.y0), ImVec2(box.x1, box.y1), MARKER_OUTLINE, 2.0f, 0, 1.0f);
    line(draw, Point{wr, y_rx}, Point{wr + 22.0f, y_rx}, RX_RED, 1.5f);
  } else {
    const OffViewMarker& m = off_view;
    fill(draw, m.box, OFF_VIEW_FILL, 3.0f);
    const SizedFont f = sized(app.fonts.sans12, 12.0f);
    const Point size = text_size(f, RX_TEXT);
    text(draw, f, Point{m.text_centre.x - size.x / 2.0f, m.text_centre.y - size.y / 2.0f}, WHITE,
         RX_TEXT);
    draw->AddTriangleFilled(vec(m.arrow[0]), vec(m.arrow[1]), vec(m.arrow[2]), WHITE);
    // The click is handled here because the marker's box exists only while the receive frequency
    // is out of view.
    off_view_click(app, in, m.box);
  }

  if (in.hover) {
    const PanelArea a = area_at(g, *in.hover);
    if (a == PanelArea::Scale || a == PanelArea::Waterfall) {
      line(draw, Point{wr, in.hover->y}, Point{wr + 22.0f, in.hover->y}, colours.pointer_line,
           1.0f);
    }
  }
}

void paint_label_column(ImDrawList* draw, App& app, CentralPanelCache& cache,
                        const PanelGeometry& g, const PointerInput& in,
                        const CentralColours& colours) {
  const Settings& s = app.settings;
  const Rect column = g.labels();
  fill(draw, column, colours.labels_background);
  const double f_top = g.f_top();
  const double f_bottom = g.f_bottom();
  // A view reaching past the received slice has its excess shaded, here from the view's top down
  // to the slice's upper edge and below from the lower edge to the view's bottom.
  if (f_top > g.slice.hi) {
    fill(draw, Rect{column.x0, g.y_of(f_top), column.x1, g.y_of(g.slice.hi)},
         colours.labels_beyond_slice);
  }
  if (f_bottom < g.slice.lo) {
    fill(draw, Rect{column.x0, g.y_of(g.slice.lo), column.x1, g.y_of(f_bottom)},
         colours.labels_beyond_slice);
  }
  if (rx_in_view(g, s.rx_hz)) {
    const float y = g.y_of(s.rx_hz);
    line(draw, Point{column.x0, y}, Point{column.x0 + 16.0f, y}, RX_RED, 1.5f);
  }

  const Fonts& fonts = app.fonts;
  const MeasureLabel measure = [&](std::string_view t, LabelFont f) {
    return text_size(label_font(fonts, f), t);
  };
  std::vector<LabelLayout>& labels = cache.labels;
  // Each layout refers to its decoder by index into cache.decoders, so that vector must not change
  // between this call and the last use of the labels. The shown frequencies come from
  // anchor_labels, which has to run earlier in the frame.
  layout_labels(labels, cache.decoders, g,
                LabelOptions{.filter = s.label_filter,
                             .show599 = s.show599,
                             .dark_mode = s.dark_mode,
                             .rx_hz = s.rx_hz,
                             .filter_bw = s.filter_bw,
                             .shown_hz = cache.shown_hz},
                measure);
  const SizedFont tag_font = label_font(fonts, LabelFont::Tag);
  for (const LabelLayout& l : labels) {
    draw->AddCircleFilled(vec(l.centre), 4.5f, l.fill);
    draw->AddCircle(vec(l.centre), 4.5f, colours.circle_outline, 0, 1.0f);
    if (l.at_rx) draw->AddCircle(vec(l.centre), 7.5f, RX_RED, 0, 2.0f);
    // A layout without text pieces keeps its circle but gets no leader, box or tags.
    if (l.pieces.empty()) continue;
    if (l.leader) line(draw, (*l.leader)[0], (*l.leader)[1], colours.leader, 1.0f);
    const DecoderSnapshot& d = cache.decoders[l.snapshot];
    fill(draw, l.box, d.cq ? colours.box_cq : colours.box_other, 2.0f);
    for (std::size_t i = 0; i < l.pieces.size(); ++i) {
      const LabelPiece& piece = l.pieces[i];
      const SizedFont f = label_font(fonts, piece.font);
      const Colour ink = piece.ink == LabelInk::Prefix ? colours.prefix
                         : piece.ink == LabelInk::Dim  ? colours.label_dim
                                                       : colours.label_bright;
      // Pieces of different sizes share their bottom line.
      const float drop = l.text_height - text_size(f, piece.text).y;
      text(draw, f, Point{l.piece_x[i], l.text_at.y + drop}, ink, piece.text);
    }
    if (l.active) {
      draw->AddTriangleFilled(vec((*l.active)[0]), vec((*l.active)[1]), vec((*l.active)[2]),
                              ACTIVE_TAG);
    }
    for (const TagLayout& t : l.tags) {
      fill(draw, t.box, t.fill, 2.0f);
      text(draw, tag_font, t.text_at, WHITE, t.text);
    }
  }

  if (in.clicked_on(PanelArea::Labels) && in.pointer) {
    label_column_click(app, g, in, label_hit(labels, *in.pointer));
  }

  if (!in.hover) return;
  const std::optional<std::size_t> target = tooltip_target(labels, *in.hover);
  if (!target) return;
  const std::string tip = tooltip_text(cache.decoders[*target]);
  const SizedFont f = label_font(fonts, LabelFont::Tooltip);
  const Point size = text_size(f, tip, TOOLTIP_WRAP_WIDTH);
  const Rect box = tooltip_box(*in.hover, size, g.x1, g.y1);
  // The foreground list is drawn above all windows, so the tooltip is neither clipped by the panel
  // nor covered by the strip, which is painted later.
  ImDrawList* top = ImGui::GetForegroundDrawList();
  fill(top, box, colours.tooltip_background, 3.0f);
  top->AddRect(ImVec2(box.x0, box.y0), ImVec2(box.x1, box.y1), colours.tooltip_outline, 3.0f, 0,
               1.0f);
  text(top, f, Point{box.x0 + 4.0f, box.y0 + 4.0f}, colours.tooltip_text, tip, TOOLTIP_WRAP_WIDTH);
}

using Clock = std::chrono::steady_clock;

// Adds the time since `since` to `total` when the panel is being measured.
void add_time(const CentralPanelCache& cache, PanelTimes::Duration PanelTimes::*total,
              Clock::time_point& since) {
  // Without measurement the clock is not read at all; start_time then returns a zero time point
  // that is never used.
  if (!cache.times) return;
  const Clock::time_point now = Clock::now();
  cache.times->*total += now - since;
  // Moving the start forward lets successive calls time adjoining stretches with one variable.
  since = now;
}

Clock::time_point start_time(const CentralPanelCache& cache) {
  return cache.times ? Clock::now() : Clock::time_point{};
}

void update_overview(App& app, ShellContext& shell, CentralPanelCache& cache, const StateCopy& c,
                     const PanelGeometry& g) {
  const MonoTime now = MonoClock::now();
  // The strip is rebuilt on a timer and not on each new row, so between rebuilds the old texture
  // is painted, even if the brightness or the panel's height has changed.
  if (!overview_due(app.palette_timer, now, app.overview_texture.has_value())) return;
  Clock::time_point t = start_time(cache);
  app.palette_timer = now;
  const Settings& s = app.settings;
  const Palette palette = build_palette(s.brightness, s.contrast, s.gamma, c.noise_floor_db);
  // At least one row, so that a panel with no room for the strip still yields a valid texture
  // size.
  const auto height = saturate_trunc<std::uint32_t>(std::max(g.strip_height(), 1.0f));
  build_overview(cache.overview, cache.rows, height, palette);
  upload_overview(shell, app.overview_texture, cache.overview);
  if (cache.times) ++cache.times->rebuilds;
  // This time is also part of the strip total, which the caller measures around the whole call.
  add_time(cache, &PanelTimes::strip_rebuilds, t);
}

void paint_strip(ImDrawList* draw, const App& app, const CentralPanelCache& cache,
                 const PanelGeometry& g) {
  const Rect strip = g.strip();
  draw->PushClipRect(ImVec2(strip.x0, strip.y0), ImVec2(strip.x1, strip.y1), true);
  const Rect caption = g.strip_caption();
  fill(draw, caption, STRIP_CAPTION_FILL);
  const SizedFont caption_font = sized(app.fonts.sans12, 12.0f);
  const Point caption_size = text_size(caption_font, STRIP_CAPTION);
  text(draw, caption_font,
       Point{(caption.x0 + caption.x1 - caption_size.x) / 2.0f,
             (caption.y0 + caption.y1 - caption_size.y) / 2.0f},
       WHITE, STRIP_CAPTION);
  if (app.overview_texture) {
    draw->AddImage(app.overview_texture->toolkit_id(), ImVec2(strip.x0, g.strip_top()),
                   ImVec2(strip.x1, strip.y1));
  }
  for (const DecoderSnapshot& d : cache.decoders) {
    if (!d.verified) continue;
    const float y = g.ys(d.freq_hz);
    line(draw, Point{g.x1 - 7.0f, y}, Point{g.x1 - 1.0f, y}, STRIP_VERIFIED, 1.5f);
  }
  const float ya = g.ys(g.f_top());
  // Deep zoom can shrink the view to a fraction of a pixel on the strip, so its box is kept at
  // least 3 pixels high: edges at 100 and 100.4 are drawn as 100 to 103.
  const float yb = std::max(g.ys(g.f_bottom()), ya + 3.0f);
  fill(draw, Rect{g.x1 - 127.0f, ya, g.x1 - 1.0f, yb}, STRIP_VIEW_FILL);
  draw->AddRect(ImVec2(g.x1 - 127.0f, ya), ImVec2(g.x1 - 1.0f, yb), WHITE, 0.0f, 0, 1.5f);

  const SizedFont small = sized(app.fonts.sans10, 10.0f);
  const float y_rx = g.ys(app.settings.rx_hz);
  line(draw, Point{strip.x0, y_rx}, Point{strip.x1, y_rx}, STRIP_RX_LINE, 1.5f);
  const Point rx_size = text_size(small, RX_TEXT);
  text(draw, small, Point{g.x1 - 126.0f, y_rx - 1.0f - rx_size.y}, STRIP_RX_TEXT, RX_TEXT);

  char edge[64];
  std::snprintf(edge, sizeof edge, "%.1f", g.slice.hi / 1000.0);
  text(draw, small, Point{g.x1 - 125.0f, g.strip_top() + 2.0f}, STRIP_EDGE_TEXT, edge);
  // The buffer can be reused because AddText has already turned the first label into vertices.
  // Edges are shown in kHz with one decimal, 14196000 Hz as 14196.0.
  std::snprintf(edge, sizeof edge, "%.1f", g.slice.lo / 1000.0);
  const Point lo_size = text_size(small, edge);
  text(draw, small, Point{g.x1 - 125.0f, g.y1 - 2.0f - lo_size.y}, STRIP_EDGE_TEXT, edge);
  draw->PopClipRect();
}

}  // namespace

// Tick labels are plain ASCII.
TickLabelMetrics tick_label_metrics(ImFont* font, float size, std::string_view label) {
  const ImVec2 box =
      font->CalcTextSizeA(size, FLT_MAX, 0.0f, label.data(), label.data() + label.size());
  // The ink range starts inverted, top at the full height and bottom at 0, so that the first glyph
  // sets both ends through min and max.
  TickLabelMetrics m{.width = box.x, .height = box.y, .ink_top = box.y, .ink_bottom = 0.0f};
  // Glyph coordinates are stored at the font's own size, so an 11 pixel label from a 22 pixel font
  // halves them.
  const float scale = size / font->FontSize;
  for (const char c : label) {
    const ImFontGlyph* glyph = font->FindGlyph(static_cast<ImWchar>(c));
    if (glyph == nullptr) continue;
    m.ink_top = std::min(m.ink_top, glyph->Y0 * scale);
    m.ink_bottom = std::max(m.ink_bottom, glyph->Y1 * scale);
  }
  // Still inverted means no glyph was found; the ink is then reported as empty instead of as a
  // negative height.
  if (m.ink_bottom < m.ink_top) m.ink_top = m.ink_bottom = 0.0f;
  return m;
}

void draw_waterfall_panel(App& app, ShellContext& shell) {
  if (!app.central_cache) app.central_cache = std::make_shared<CentralPanelCache>();
  CentralPanelCache& cache = *app.central_cache;

  // The panel's rectangle.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // ImGui's invisible button does not accept a zero size, and the sizes below are converted to
  // unsigned, so each side is at least 1.
  const ImVec2 size(std::max(avail.x, 1.0f), std::max(avail.y, 1.0f));
  const Rect region{origin.x, origin.y, origin.x + size.x, origin.y + size.y};
  const float panel_h = size.y;
  const auto width =
      saturate_trunc<std::uint32_t>(std::max(region.x1 - WATERFALL_RIGHT - region.x0, 1.0f));
  const auto height = saturate_trunc<std::uint32_t>(panel_h);

  // The slice and the rows that arrived, in one hold.
  Clock::time_point t = start_time(cache);
  // The waterfall needs a row per pixel column and the strip needs 512 whatever the width, so a
  // panel 300 pixels wide still asks for 512.
  const StateCopy c =
      copy_state(app, cache.rows, std::max<std::uint64_t>(width, OVERVIEW_RING_ROWS));

  // Centre on the receive frequency after a start, and keep the view in the slice; both wait
  // until the engine has taken the last start, or they would act on the slice being left. The
  // zoom is bounded all the same: the scale's ticks and the pictures follow it.
  const bool caught_up = app.engine.caught_up(c.starts_taken);
  if (caught_up) {
    // Centring happens once, and not before the ring has a row width; view_centred then leaves
    // later movements of the view alone.
    if (c.bins != 0 && !app.view_centred) {
      app.view_center_hz = app.settings.rx_hz;
      app.view_centred = true;
    }
    clamp_view(app, c.slice.span, c.slice.centre, panel_h);
  } else {
    bound_zoom(app, c.slice.span, panel_h);
  }
  PanelGeometry g = panel_geometry(region, app, c.slice);
  const CentralColours colours = central_colours(app.settings.dark_mode);
  ImDrawList* draw = ImGui::GetWindowDrawList();

  // This must follow the view's clamping, since the picture is made for the view as it stands now
  // and the geometry used to paint it was built from the same view.
  if (c.rows_copied) update_waterfall(app, shell, cache, c, width, height);
  add_time(cache, &PanelTimes::waterfall, t);

  // The whole panel is one interaction item; which area a press belongs to is the panel's.
  ImGui::SetCursorScreenPos(origin);
  const bool released = ImGui::InvisibleButton("##central", size);
  // Has to come directly after the button: the active test inside refers to the last submitted
  // item.
  const PointerInput in = read_pointer(g, released);

  fill(draw, g.separator(), colours.separator);
  paint_waterfall(draw, app, cache.waterfall, g);
  paint_on_waterfall(draw, app, g);
  if (c.filled == 0) {
    const SizedFont f = sized(app.fonts.sans16, 16.0f);
    const Point s = text_size(f, WAITING_FOR_SIGNAL);
    text(draw, f,
         Point{(g.x0 + g.wr()) / 2.0f - s.x / 2.0f, static_cast<float>(g.yc()) - s.y / 2.0f},
         WAITING_TEXT, WAITING_FOR_SIGNAL);
  }

  hover_step(app, g, in);
  wheel_step(app, g, in, caught_up);
  // The steps above may have moved the view, so what follows uses fresh geometry. The waterfall
  // picture is already painted and catches up on the next frame, when its key differs.
  g = panel_geometry(region, app, c.slice);

  // The decoders, copied into the buffers of the last frame's copy.
  app.engine.engine_state.with([&](const EngineState& s) { cache.decoders = s.decoders; });
  // Runs after the decoders are copied and before the labels are laid out, which read shown_hz.
  anchor_labels(cache.anchors, cache.decoders, c.hz_per_bin, cache.rows.resets, cache.shown_hz);

  drag_step(app, g, in);
  waterfall_click(app, g, in, cache.decoders);
  // Dragging and clicking come after the decoders are copied, as a click is given them; the scale,
  // labels and strip then show the result in this same frame.
  g = panel_geometry(region, app, c.slice);

  paint_scale(draw, app, g, in, colours);
  t = start_time(cache);
  paint_label_column(draw, app, cache, g, in, colours);
  add_time(cache, &PanelTimes::labels, t);

  update_overview(app, shell, cache, c, g);
  paint_strip(draw, app, cache, g);
  // Comes after the painting, so a change made through the strip becomes visible on the next
  // frame.
  strip_step(app, g, in);
  add_time(cache, &PanelTimes::strip, t);
}

}  // namespace koral
