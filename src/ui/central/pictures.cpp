/*
 * Lays out what is drawn on the waterfall's area and the whole-band strip, and brings the two
 * pictures and their textures up to the copied rows. The layout functions draw nothing: they turn
 * the frame's geometry and measured text sizes into plain records. The update functions make the
 * picture first and then upload it. Both read cache.rows, so the rows have to be copied before
 * they run.
 */
#include "ui/central/pictures.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/saturate.hpp"
#include "ui/central/look.hpp"

namespace koral {

WaterfallAreaLayout lay_out_waterfall_area(const CentralLayout& g, double rx_hz, float filter_bw,
                                           bool has_rows, const MeasureLabel& measure) {
  WaterfallAreaLayout out;
  out.separator = g.separator;
  out.picture = g.waterfall;
  // In view, the line is laid out even when the passband is not: a 300 Hz filter at 150 Hz per
  // point is 2 points tall, under the 3 that waterfall_passband asks for.
  if (rx_in_view(g, rx_hz)) {
    out.passband = waterfall_passband(g, rx_hz, filter_bw);
    const float y = g.y_of(rx_hz);
    out.rx_line = std::array<Point, 2>{Point{g.waterfall.x0, y}, Point{g.waterfall.x1, y}};
  }
  if (!has_rows) {
    const Point s = measure(WAITING_FOR_SIGNAL, PanelFont::Waiting);
    out.waiting_at = Point{(g.waterfall.x0 + g.waterfall.x1) / 2.0f - s.x / 2.0f,
                           static_cast<float>(g.centre_y()) - s.y / 2.0f};
  }
  return out;
}

void lay_out_strip(StripLayout& out, const CentralLayout& g,
                   std::span<const DecoderSnapshot> decoders, double rx_hz,
                   const MeasureLabel& measure) {
  const StripColumns& c = g.strip_columns;
  out.clip = g.strip;
  out.caption = g.strip_caption;
  const Point caption_size = measure(STRIP_CAPTION, PanelFont::Marker);
  out.caption_text_at = Point{(out.caption.x0 + out.caption.x1 - caption_size.x) / 2.0f,
                              (out.caption.y0 + out.caption.y1 - caption_size.y) / 2.0f};
  out.picture = g.strip_picture;
  // The record outlives the frame: clearing drops the old marks but keeps their buffer.
  out.verified.clear();
  for (const DecoderSnapshot& d : decoders) {
    if (!d.verified) continue;
    const float y = g.strip_y_of(d.freq_hz);
    out.verified.push_back({Point{c.verified_x0, y}, Point{c.verified_x1, y}});
  }
  // The view's box is at least 3 points tall, however wide the slice.
  const float ya = g.strip_y_of(g.f_top());
  // Heights grow downwards, so the minimum is added below the top edge: edges at 100 and 101 give
  // a box from 100 to 103.
  const float yb = std::max(g.strip_y_of(g.f_bottom()), ya + 3.0f);
  out.view_box = Rect{c.view_x0, ya, c.view_x1, yb};

  const float y_rx = g.strip_y_of(rx_hz);
  out.rx_line = {Point{g.strip.x0, y_rx}, Point{g.strip.x1, y_rx}};
  const Point rx_size = measure(RX_TEXT, PanelFont::Small);
  out.rx_text_at = Point{c.rx_text_x, y_rx - 1.0f - rx_size.y};

  char edge[64];
  std::snprintf(edge, sizeof edge, "%.1f", g.slice.hi / 1000.0);
  out.hi_text = edge;
  out.hi_text_at = Point{c.edge_text_x, g.strip_picture.y0 + 2.0f};
  std::snprintf(edge, sizeof edge, "%.1f", g.slice.lo / 1000.0);
  out.lo_text = edge;
  const Point lo_size = measure(out.lo_text, PanelFont::Small);
  out.lo_text_at = Point{c.edge_text_x, g.panel.y1 - 2.0f - lo_size.y};
}

std::uint32_t waterfall_columns(float panel_width) {
  return saturate_trunc<std::uint32_t>(std::max(panel_width - RIGHT_OF_WATERFALL, 1.0f));
}

std::uint64_t rows_wanted(float panel_width) {
  // The larger of the two, not their sum, as both pictures read the same copy.
  return std::max<std::uint64_t>(waterfall_columns(panel_width), OVERVIEW_RING_ROWS);
}

void update_waterfall(ShellContext& shell, std::optional<TextureHandle>& texture,
                      CentralPanelCache& cache, const WaterfallUpdate& u) {
  const PictureInputs& in = u.inputs;
  const WaterfallCacheKey key =
      waterfall_cache_key(cache.rows.newest, u.width, u.height, in.view_center_hz, in.hz_per_px,
                          in.noise_floor_db, in.brightness, in.contrast, in.gamma);
  // An equal key is not enough: a missing texture still has to be uploaded, and after a reset the
  // rows can differ although newest matches.
  if (key == cache.waterfall_key && texture && cache.waterfall.resets == cache.rows.resets) {
    return;
  }
  cache.waterfall_key = key;
  const PictureChange change =
      update_waterfall_picture(cache.waterfall, cache.rows, u.width, u.height, in);
  upload_waterfall(shell, texture, cache.waterfall, change);
}

void update_overview(ShellContext& shell, std::optional<TextureHandle>& texture,
                     CentralPanelCache& cache, std::uint32_t height, const Palette& palette) {
  // No key is compared here, so each call rebuilds and uploads; how often is up to the caller.
  build_overview(cache.overview, cache.rows, height, palette);
  upload_overview(shell, texture, cache.overview);
}

}  // namespace koral
