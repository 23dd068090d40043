// User interface: what the central panel keeps between frames besides the App's own fields:
// the copy of the engine's rows, the two pictures, and the frame's copies of the decoder
// snapshots and their label layouts (kept, so that their buffers are reused).
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "engine/snapshots.hpp"
#include "ui/frequency_scale.hpp"
#include "ui/waterfall_image.hpp"

struct ImFont;

namespace koral {

// A tick label's box and glyph band in a font of the toolkit at `size` points.
TickLabelMetrics tick_label_metrics(ImFont* font, float size, std::string_view label);

// The time the panel's parts took, added up over frames; for measuring programs.
struct PanelTimes {
  using Duration = std::chrono::steady_clock::duration;
  Duration waterfall{};       // the first hold with the new rows, and the waterfall picture
  Duration labels{};          // the label column: layout, painting, clicks and tooltip
  Duration strip{};           // the strip: its picture when due, and its painting
  Duration strip_rebuilds{};  // the strip's pictures alone
  int rebuilds = 0;
};

struct CentralPanelCache {
  RingCopy rows;
  WaterfallPicture waterfall;
  OverviewPicture overview;
  std::vector<DecoderSnapshot> decoders;
  LabelAnchors anchors;
  std::vector<double> shown_hz;  // where each of `decoders` is drawn
  std::vector<LabelLayout> labels;
  WaterfallCacheKey waterfall_key{};  // of the picture last made
  PanelTimes* times = nullptr;  // set by a measuring program
};

}  // namespace koral
