/*
 * Runs one frame of the central panel: a copy of the view and tuning state is settled, changed by
 * the pointer and written back, and the panel is then laid out and painted from the result.
 * `draw_central_panel` drives this; `read_pointer` turns the toolkit's mouse into a
 * `PointerInput`, `edit_of` and `apply_edit` carry state between `App` and `CentralEdit`, and the
 * paint functions draw finished layouts through a `Painter`. Order matters: the pointer is judged
 * against the label layout of the previous frame, which stays in the panel cache until the new
 * layout replaces it. Textures are brought up to date after the layout and before painting.
 */
#include "ui/central/draw.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <string>

#include "platform/saturate.hpp"
#include "ui/app.hpp"
#include "ui/central/input.hpp"
#include "ui/central/labels.hpp"
#include "ui/central/layout.hpp"
#include "ui/central/look.hpp"
#include "ui/central/pictures.hpp"
#include "ui/central/scale.hpp"
#include "ui/panels.hpp"
#include "ui/params.hpp"
#include "ui/view.hpp"
#include "ui/waterfall_image.hpp"

namespace koral {

namespace {

ImVec2 vec(Point p) { return ImVec2(p.x, p.y); }

// ImGui can draw a font at a size other than the one it was loaded at, so the two travel together.
struct SizedFont {
  ImFont* font;
  float size;
};

// A font that was not loaded is replaced by ImGui's current one at the requested size, so callers
// can dereference the pointer without a test. Call it inside a frame, where a current font exists.
SizedFont sized(ImFont* font, float size) {
  return SizedFont{font ? font : ImGui::GetFont(), size};
}

// Measuring and painting both look the font up here; a size changed in one place alone would make
// text overflow the boxes laid out for it.
SizedFont panel_font(const Fonts& f, PanelFont which) {
  switch (which) {
    case PanelFont::Prefix:
      return sized(f.sans13, 13.0f);
    case PanelFont::Call:
      return sized(f.sans13_5, 13.5f);
    case PanelFont::Candidate:
      return sized(f.sans13, 13.0f);
    case PanelFont::Raw:
      return sized(f.mono12, 12.0f);
    case PanelFont::Tag:
      return sized(f.sans11, 11.0f);
    case PanelFont::Tooltip:
      return sized(f.mono12, 12.0f);
    case PanelFont::Tick:
      return sized(f.sans11, 11.0f);
    case PanelFont::Marker:
      return sized(f.sans12, 12.0f);
    case PanelFont::Small:
      return sized(f.sans10, 10.0f);
    case PanelFont::Waiting:
      return sized(f.sans16, 16.0f);
  }
  // Reached by a value that matches no enumerator; the null font selects ImGui's current one.
  return sized(nullptr, 13.0f);
}

// The tooltip's text wraps; no other text of the panel does.
float wrap_of(PanelFont font) { return font == PanelFont::Tooltip ? TOOLTIP_WRAP_WIDTH : 0.0f; }

// Takes the end pointer from the view, as a `string_view` need not end in a zero. A wrap of 0
// leaves the text on its own lines, and FLT_MAX sets no width at which measuring stops.
Point text_size(SizedFont f, std::string_view text, float wrap) {
  const ImVec2 s =
      f.font->CalcTextSizeA(f.size, FLT_MAX, wrap, text.data(), text.data() + text.size());
  return Point{s.x, s.y};
}

// Paints the records into the toolkit's draw lists.
class Painter {
 public:
  // Borrows both arguments: the draw list is valid for the current frame and the fonts must
  // outlive the painter, so make a new one each frame.
  Painter(ImDrawList* draw, const Fonts& fonts) : draw_(draw), fonts_(fonts) {}

  void text(Point at, PanelFont font, Colour colour, std::string_view t) const {
    const SizedFont f = panel_font(fonts_, font);
    draw_->AddText(f.font, f.size, vec(at), colour, t.data(), t.data() + t.size(),
                   wrap_of(font));
  }
  void fill(const Rect& r, Colour colour, float rounding = 0.0f) const {
    draw_->AddRectFilled(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), colour, rounding);
  }
  void outline(const Rect& r, Colour colour, float rounding, float thickness) const {
    draw_->AddRect(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), colour, rounding, 0, thickness);
  }
  void line(const std::array<Point, 2>& l, Colour colour, float thickness) const {
    draw_->AddLine(vec(l[0]), vec(l[1]), colour, thickness);
  }
  void triangle(const std::array<Point, 3>& t, Colour colour) const {
    draw_->AddTriangleFilled(vec(t[0]), vec(t[1]), vec(t[2]), colour);
  }
  // For shapes without a wrapper here: circles, images and clip rectangles.
  ImDrawList* list() const { return draw_; }

 private:
  ImDrawList* draw_;
  const Fonts& fonts_;
};

// The toolkit's mouse of this frame, for the panel's one interaction item (just submitted).
PointerInput read_pointer(const CentralLayout& g, bool released_on_item) {
  const ImGuiIO& io = ImGui::GetIO();
  PointerInput in;
  // ImGui reports an invalid position when there is no mouse; `hover` and `pointer` then stay
  // empty rather than carry meaningless coordinates.
  const bool known = ImGui::IsMousePosValid();
  const Point mouse{io.MousePos.x, io.MousePos.y};
  // While the button is held, the panel's own item is active and would make the window count as
  // not hovered. The flag keeps `hover` set during a drag.
  if (known && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
    in.hover = mouse;
  }
  in.ctrl = io.KeyCtrl;
  in.shift = io.KeyShift;
  if (in.hover) {
    const float dy = io.MouseWheel * WHEEL_POINTS_PER_NOTCH;
    const float dx = io.MouseWheelH * WHEEL_POINTS_PER_NOTCH;
    // Ctrl turns the vertical wheel into a zoom factor and leaves `dx` and `dy` untouched, so one
    // notch cannot both zoom and scroll.
    if (in.ctrl) {
      if (dy != 0.0f) in.zoom = wheel_zoom(dy);
    } else {
      in.dx = dx;
      in.dy = dy;
    }
  }
  const bool active = ImGui::IsItemActive();
  const float threshold = io.MouseDragThreshold;
  // Compares squares, and uses the greatest distance since the press: with a threshold of 6
  // points, a mouse that went 10 points away and came back still has 100 >= 36 and counts as
  // moved.
  const bool moved = io.MouseDragMaxDistanceSqr[0] >= threshold * threshold;
  // On the frame of the release the item is no longer active, so the second condition is what
  // still gives a click its press position and area.
  if (active || released_on_item) {
    in.press = Point{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
    in.press_area = area_at(g, *in.press);
    if (known) in.pointer = mouse;
  }
  // Click and drag exclude each other through `moved`: a release after a drag is not a click.
  in.clicked = released_on_item && !moved;
  in.dragging = active && io.MouseDown[0] && moved;
  in.drag_dy = in.dragging ? io.MouseDelta.y : 0.0f;
  // The whole way from the press to the pointer, including the part covered before the threshold
  // was passed; `drag_step` uses it on the first frame of a drag.
  in.drag_total_dy = in.dragging && in.press && in.pointer ? in.pointer->y - in.press->y : 0.0f;
  // Set on the second press, not on its release, since ImGui raises its double-click flag for the
  // frame in which the button goes down.
  in.double_clicked = active && io.MouseDoubleClicked[0];
  return in;
}

// Copies the state the mouse may change, so that the input rules work on plain values without
// `App`. A field added here must also be written back in `apply_edit`, or its change is lost.
CentralEdit edit_of(const App& app) {
  const Settings& s = app.settings;
  return CentralEdit{.view_center_hz = app.view.view_center_hz,
                     .hz_per_px = app.view.view_hz_per_px,
                     .view_centred = app.view.view_centred,
                     .hover_hz = app.view.hover_hz,
                     .drag_mode = app.view.drag_mode,
                     .rx_hz = s.rx_hz,
                     .filter_bw = s.filter_bw,
                     .rx_locked = s.rx_locked,
                     .params_changed = false,
                     .message = std::nullopt};
}

// The flag is raised but not cleared here, so a change noted elsewhere and not yet handled
// survives a frame without edits. Likewise the status line keeps its text unless there is a new
// message.
void apply_edit(App& app, const CentralEdit& e) {
  app.view.view_center_hz = e.view_center_hz;
  app.view.view_hz_per_px = e.hz_per_px;
  app.view.view_centred = e.view_centred;
  app.view.hover_hz = e.hover_hz;
  app.view.drag_mode = e.drag_mode;
  app.settings.rx_hz = e.rx_hz;
  app.settings.filter_bw = e.filter_bw;
  if (e.params_changed) app.engine.params_changed = true;
  if (e.message) app.status_line = *e.message;
}

// The picture's columns are a ring of texture rows: the part from `start` on fills the left,
// the part before it the right.
void paint_waterfall_picture(const Painter& paint, const App& app, const WaterfallPicture& p,
                             const Rect& area) {
  // The width test also protects the divisions by `n` below.
  if (!app.waterfall_texture || p.width == 0 || !(area.x1 > area.x0)) return;
  ImDrawList* draw = paint.list();
  const ImTextureID id = app.waterfall_texture->toolkit_id();
  const float w = area.x1 - area.x0;
  const float n = static_cast<float>(p.width);
  // With a width of 800 and a start of 200, the left part holds 600 columns and takes 75% of the
  // area, showing v from 0.25 to 1; the right 25% shows v from 0 to 0.25.
  const float split = area.x0 + w * static_cast<float>(p.width - p.start) / n;
  // Turns the texture by a quarter: v, along the texture rows, runs left to right on the screen,
  // and u runs from top to bottom. A plain image call keeps u horizontal, hence the four explicit
  // corners.
  const auto quad = [&](float xa, float xb, float va, float vb) {
    // Drops an empty part: with a start of 0 the split falls on the right edge and the first quad
    // covers the whole area.
    if (!(xb > xa)) return;
    draw->AddImageQuad(id, ImVec2(xa, area.y0), ImVec2(xb, area.y0), ImVec2(xb, area.y1),
                       ImVec2(xa, area.y1), ImVec2(0.0f, va), ImVec2(0.0f, vb), ImVec2(1.0f, vb),
                       ImVec2(1.0f, va));
  };
  quad(area.x0, split, static_cast<float>(p.start) / n, 1.0f);
  quad(split, area.x1, 0.0f, static_cast<float>(p.start) / n);
}

// The passband, receive line and waiting text come after the picture, as later shapes in a draw
// list cover earlier ones.
void paint_waterfall_area(const Painter& paint, const App& app, const WaterfallPicture& picture,
                          const WaterfallAreaLayout& w, const CentralColours& colours) {
  paint.fill(w.separator, colours.separator);
  paint_waterfall_picture(paint, app, picture, w.picture);
  if (w.passband) paint.fill(*w.passband, PASSBAND_FILL);
  if (w.rx_line) paint.line(*w.rx_line, RX_LINE_ON_WATERFALL, 1.0f);
  if (w.waiting_at) paint.text(*w.waiting_at, PanelFont::Waiting, WAITING_TEXT, WAITING_FOR_SIGNAL);
}

void paint_scale(const Painter& paint, const ScaleLayout& s, const CentralColours& colours) {
  paint.fill(s.background, colours.scale_background);
  paint.line(s.border, colours.scale_border, 1.0f);
  for (const auto& [box, colour] : s.bars) paint.fill(box, colour);
  for (const ScaleTickShape& t : s.ticks) {
    paint.line({t.from, t.to}, colours.tick, 1.0f);
    if (t.label_at) paint.text(*t.label_at, PanelFont::Tick, colours.tick_label, t.label);
  }
  // The marker at the receive frequency needs both its box and its line; the off-view marker is
  // considered when either is absent, so the two are not painted together.
  if (s.passband && s.rx_line) {
    paint.fill(*s.passband, MARKER_FILL, 2.0f);
    paint.outline(*s.passband, MARKER_OUTLINE, 2.0f, 1.0f);
    paint.line(*s.rx_line, RX_RED, 1.5f);
  } else if (s.off_view) {
    const OffViewMarker& m = *s.off_view;
    paint.fill(m.box, OFF_VIEW_FILL, 3.0f);
    paint.text(s.off_view_text_at, PanelFont::Marker, WHITE, RX_TEXT);
    paint.triangle(m.arrow, WHITE);
  }
  if (s.pointer_line) paint.line(*s.pointer_line, colours.pointer_line, 1.0f);
}

// The backgrounds and the receive mark go first, so that circles and label boxes lie over them.
void paint_label_column(const Painter& paint, const LabelColumnLayout& c,
                        const CentralColours& colours) {
  paint.fill(c.background, colours.labels_background);
  for (const std::optional<Rect>& beyond : c.beyond_slice) {
    if (beyond) paint.fill(*beyond, colours.labels_beyond_slice);
  }
  if (c.rx_mark) paint.line(*c.rx_mark, RX_RED, 1.5f);
  ImDrawList* draw = paint.list();
  for (const LabelLayout& l : c.labels) {
    draw->AddCircleFilled(vec(l.centre), 4.5f, l.fill);
    draw->AddCircle(vec(l.centre), 4.5f, colours.circle_outline, 0, 1.0f);
    // The ring's radius of 7.5 leaves a gap around the 4.5 point circle, so its fill colour stays
    // readable.
    if (l.at_rx) draw->AddCircle(vec(l.centre), 7.5f, RX_RED, 0, 2.0f);
    // A label without text keeps its circle, and the ring if it is at the receive frequency, but
    // gets no leader, box, triangle or tags.
    if (l.pieces.empty()) continue;
    if (l.leader) paint.line(*l.leader, colours.leader, 1.0f);
    paint.fill(l.box, l.cq ? colours.box_cq : colours.box_other, 2.0f);
    // `piece_x` and `piece_y` run parallel to `pieces`; the layout must fill all three to the same
    // length.
    for (std::size_t i = 0; i < l.pieces.size(); ++i) {
      const LabelPiece& piece = l.pieces[i];
      const Colour ink = piece.ink == LabelInk::Prefix ? colours.prefix
                         : piece.ink == LabelInk::Dim  ? colours.label_dim
                                                       : colours.label_bright;
      paint.text(Point{l.piece_x[i], l.piece_y[i]}, piece.font, ink, piece.text);
    }
    if (l.active) paint.triangle(*l.active, ACTIVE_TAG);
    for (const TagLayout& t : l.tags) {
      paint.fill(t.box, t.fill, 2.0f);
      paint.text(t.text_at, PanelFont::Tag, WHITE, t.text);
    }
  }
}

// Expects a painter on the foreground list, which ImGui draws above its windows and does not clip
// to the panel.
void paint_tooltip(const Painter& top, const TooltipLayout& tip, const CentralColours& colours) {
  top.fill(tip.box, colours.tooltip_background, 3.0f);
  top.outline(tip.box, colours.tooltip_outline, 3.0f, 1.0f);
  top.text(tip.text_at, PanelFont::Tooltip, colours.tooltip_text, tip.text);
}

void paint_strip(const Painter& paint, const App& app, const StripLayout& s) {
  ImDrawList* draw = paint.list();
  // The last argument intersects this rectangle with the current clip, so the strip cannot paint
  // outside the window. The push needs the matching pop at the end; an early return in between
  // would leave later drawing clipped.
  draw->PushClipRect(ImVec2(s.clip.x0, s.clip.y0), ImVec2(s.clip.x1, s.clip.y1), true);
  paint.fill(s.caption, STRIP_CAPTION_FILL);
  paint.text(s.caption_text_at, PanelFont::Marker, WHITE, STRIP_CAPTION);
  // Before the first overview exists, the strip shows its marks and texts without a picture.
  if (app.overview_texture) {
    draw->AddImage(app.overview_texture->toolkit_id(), ImVec2(s.picture.x0, s.picture.y0),
                   ImVec2(s.picture.x1, s.picture.y1));
  }
  for (const std::array<Point, 2>& mark : s.verified) paint.line(mark, STRIP_VERIFIED, 1.5f);
  paint.fill(s.view_box, STRIP_VIEW_FILL);
  paint.outline(s.view_box, WHITE, 0.0f, 1.5f);
  paint.line(s.rx_line, STRIP_RX_LINE, 1.5f);
  paint.text(s.rx_text_at, PanelFont::Small, STRIP_RX_TEXT, RX_TEXT);
  paint.text(s.hi_text_at, PanelFont::Small, STRIP_EDGE_TEXT, s.hi_text);
  paint.text(s.lo_text_at, PanelFont::Small, STRIP_EDGE_TEXT, s.lo_text);
  draw->PopClipRect();
}

}  // namespace

// Tick labels are plain ASCII.
TickLabelMetrics tick_label_metrics(ImFont* font, float size, std::string_view label) {
  // The band starts inverted, with its top at the box's bottom and its bottom at 0, so the glyphs
  // found can only widen it from there.
  const ImVec2 box =
      font->CalcTextSizeA(size, FLT_MAX, 0.0f, label.data(), label.data() + label.size());
  TickLabelMetrics m{.width = box.x, .height = box.y, .ink_top = box.y, .ink_bottom = 0.0f};
  // Glyph edges are stored at the font's loaded size. For a font loaded at 22 and drawn at 11 the
  // scale is 0.5, and a glyph from 4 to 18 gives a band from 2 to 9.
  const float scale = size / font->FontSize;
  for (const char c : label) {
    const ImFontGlyph* glyph = font->FindGlyph(static_cast<ImWchar>(c));
    if (glyph == nullptr) continue;
    m.ink_top = std::min(m.ink_top, glyph->Y0 * scale);
    m.ink_bottom = std::max(m.ink_bottom, glyph->Y1 * scale);
  }
  // Still inverted means that no glyph set a band, as with an empty label; it collapses to zero
  // height.
  if (m.ink_bottom < m.ink_top) m.ink_top = m.ink_bottom = 0.0f;
  return m;
}

void draw_central_panel(App& app, ShellContext& shell, const FrameInputs& frame) {
  // Created on the first frame and kept in `App`, because the next frame needs its label layout
  // and pictures.
  if (!app.central_cache) app.central_cache = std::make_shared<CentralPanelCache>();
  CentralPanelCache& cache = *app.central_cache;

  // The panel's rectangle.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // At least one point each way: ImGui does not accept an invisible button of zero size, and the
  // zoom limits divide by the height.
  const ImVec2 size(std::max(avail.x, 1.0f), std::max(avail.y, 1.0f));
  const Rect region{origin.x, origin.y, origin.x + size.x, origin.y + size.y};
  const float panel_h = size.y;
  const std::uint32_t width = waterfall_columns(region.x1 - region.x0);
  const auto height = saturate_trunc<std::uint32_t>(panel_h);
  const Slice slice = frame.slice();
  const std::vector<DecoderSnapshot>& decoders = frame.decoders;
  anchor_labels(cache.anchors, decoders, frame.hz_per_bin, cache.rows.resets, cache.shown_hz);

  // Read: the whole panel is one interaction item; which area a press belongs to is the
  // panel's.
  const bool caught_up = app.engine.caught_up(frame.starts_taken);
  CentralEdit edit = edit_of(app);
  // Settle before the first layout, so that the pointer is read against a view whose zoom is
  // already within bounds.
  settle_view(edit, slice, frame.ring_width != 0, caught_up, panel_h);
  const CentralLayout shown = central_layout(region, edit.view_center_hz, edit.hz_per_px, slice);
  ImGui::SetCursorScreenPos(origin);
  // `read_pointer` asks about the last submitted item, so no other item may come between this
  // button and that call.
  const bool released = ImGui::InvisibleButton("##central", size);
  const PointerInput in = read_pointer(shown, released);

  // Decide: every rule of the mouse, on the labels the last frame painted.
  central_step(edit, shown, in, decoders, cache.label_column.labels, caught_up);
  // Must precede the layout, which takes the view and the receive settings from `App`, not from
  // the edit.
  apply_edit(app, edit);

  // Lay out, once, for the view that results.
  const CentralLayout g = shown.with_view(app.view.view_center_hz, app.view.view_hz_per_px);
  const Settings& s = app.settings;
  const Fonts& fonts = app.fonts;
  const MeasureLabel measure = [&](std::string_view t, PanelFont f) {
    return text_size(panel_font(fonts, f), t, wrap_of(f));
  };
  const SizedFont tick_font = panel_font(fonts, PanelFont::Tick);
  const MeasureTick measure_tick = [&](std::string_view label) {
    return tick_label_metrics(tick_font.font, tick_font.size, label);
  };
  const WaterfallAreaLayout waterfall_area =
      lay_out_waterfall_area(g, s.rx_hz, s.filter_bw, frame.ring_filled != 0, measure);
  // The pointer line is wanted over the scale and the waterfall; elsewhere it stays empty and is
  // not laid out.
  std::optional<float> pointer_y;
  if (in.hover) {
    const PanelArea a = area_at(g, *in.hover);
    if (a == PanelArea::Scale || a == PanelArea::Waterfall) pointer_y = in.hover->y;
  }
  lay_out_scale(cache.scale, g,
                ScaleOptions{.band_plan = s.band_plan,
                             .rx_hz = s.rx_hz,
                             .filter_bw = s.filter_bw,
                             .rel_scale = s.rel_scale,
                             .pointer_y = pointer_y},
                measure, measure_tick);
  lay_out_label_column(cache.label_column, decoders, g,
                       LabelOptions{.filter = s.label_filter,
                                    .show599 = s.show599,
                                    .dark_mode = s.dark_mode,
                                    .rx_hz = s.rx_hz,
                                    .filter_bw = s.filter_bw,
                                    .shown_hz = cache.shown_hz},
                       in.hover, measure);
  lay_out_strip(cache.strip, g, decoders, s.rx_hz, measure);

  // The pictures, from the rows the frame copied.
  if (frame.rows_copied) {
    update_waterfall(shell, app.waterfall_texture, cache,
                     WaterfallUpdate{.width = width,
                                     .height = height,
                                     .inputs = PictureInputs{.view_center_hz = g.view_center_hz,
                                                             .hz_per_px = g.hz_per_px,
                                                             .low_edge_hz = slice.lo,
                                                             .hz_per_bin = frame.hz_per_bin,
                                                             .noise_floor_db = frame.noise_floor_db,
                                                             .brightness = s.brightness,
                                                             .contrast = s.contrast,
                                                             .gamma = s.gamma}});
  }
  const MonoTime now = MonoClock::now();
  // The overview has its own timer, apart from the rows, and is told whether a texture exists yet.
  if (overview_due(app.palette_timer, now, app.overview_texture.has_value())) {
    app.palette_timer = now;
    // Keeps at least one row when the strip has no height, as a texture cannot be empty.
    const auto strip_h = saturate_trunc<std::uint32_t>(std::max(g.strip_picture.height(), 1.0f));
    update_overview(shell, app.overview_texture, cache, strip_h,
                    build_palette(s.brightness, s.contrast, s.gamma, frame.noise_floor_db));
  }

  // Paint.
  const CentralColours colours = central_colours(s.dark_mode);
  const Painter paint(ImGui::GetWindowDrawList(), fonts);
  paint_waterfall_area(paint, app, cache.waterfall, waterfall_area, colours);
  paint_scale(paint, cache.scale, colours);
  paint_label_column(paint, cache.label_column, colours);
  if (cache.label_column.tooltip) {
    // A separate painter puts the tooltip on the foreground list, so the strip painted afterwards
    // does not cover it.
    paint_tooltip(Painter(ImGui::GetForegroundDrawList(), fonts), *cache.label_column.tooltip,
                  colours);
  }
  paint_strip(paint, app, cache.strip);
}

}  // namespace koral
