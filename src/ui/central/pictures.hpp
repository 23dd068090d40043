// User interface: the central panel's two pictures, the waterfall and the whole-band strip,
// brought up to the rows the frame copied (outside the engine's lock), and what is painted on
// and around them laid out as plain records; with what the panel keeps between frames.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/snapshots.hpp"
#include "platform/shell/window_shell.hpp"
#include "ui/central/labels.hpp"
#include "ui/central/layout.hpp"
#include "ui/central/scale.hpp"
#include "ui/waterfall_image.hpp"

namespace koral {

// What is painted on the waterfall's area, in its order: the separator beside the strip, the
// picture, the passband and the receive line, and before the first row the waiting text.
struct WaterfallAreaLayout {
  Rect separator{};
  Rect picture{};
  std::optional<Rect> passband{};
  std::optional<std::array<Point, 2>> rx_line{};
  std::optional<Point> waiting_at{};
};

WaterfallAreaLayout lay_out_waterfall_area(const CentralLayout& g, double rx_hz, float filter_bw,
                                           bool has_rows, const MeasureLabel& measure);

// The strip, clipped to its area, in its order: the caption, the picture, the verified
// stations' marks, the view's box, the receive line and its text, the slice's edges in kHz.
struct StripLayout {
  Rect clip{};
  Rect caption{};
  Point caption_text_at{};
  Rect picture{};
  std::vector<std::array<Point, 2>> verified;
  Rect view_box{};
  std::array<Point, 2> rx_line{};
  Point rx_text_at{};
  std::string hi_text{};
  Point hi_text_at{};
  std::string lo_text{};
  Point lo_text_at{};
};

void lay_out_strip(StripLayout& out, const CentralLayout& g,
                   std::span<const DecoderSnapshot> decoders, double rx_hz,
                   const MeasureLabel& measure);

// What the panel keeps between frames: the copy of the engine's rows, the two pictures, where
// the decoders' labels stand, and the last frame's
// records (kept, so that their buffers are reused, and the label column for the next frame's
// clicks).
struct CentralPanelCache {
  RingCopy rows;
  WaterfallPicture waterfall;
  OverviewPicture overview;
  LabelAnchors anchors;
  std::vector<double> shown_hz;  // where each of the frame's decoders is drawn
  WaterfallCacheKey waterfall_key{};  // of the picture last made
  ScaleLayout scale;
  LabelColumnLayout label_column;
  StripLayout strip;
};

// The waterfall picture's columns in a panel `panel_width` points wide, and the rows the copy
// must hold for the panel: as many, and the strip's.
std::uint32_t waterfall_columns(float panel_width);
std::uint64_t rows_wanted(float panel_width);

// The waterfall's inputs of one frame, besides the rows.
struct WaterfallUpdate {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PictureInputs inputs{};
};

// The waterfall picture and its texture brought up to the copied rows and the inputs; nothing
// is done while neither changed.
void update_waterfall(ShellContext& shell, std::optional<TextureHandle>& texture,
                      CentralPanelCache& cache, const WaterfallUpdate& update);

// The strip's picture and its texture made anew, `height` rows tall.
void update_overview(ShellContext& shell, std::optional<TextureHandle>& texture,
                     CentralPanelCache& cache, std::uint32_t height, const Palette& palette);

}  // namespace koral
