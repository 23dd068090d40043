// User interface: what the central panel keeps between frames besides the App's own fields:
// the copy of the engine's rows, the two pictures, and the frame's copies of the decoder
// snapshots and their label layouts (kept, so that their buffers are reused).
#pragma once

#include <vector>

#include "engine/snapshots.hpp"
#include "ui/frequency_scale.hpp"
#include "ui/waterfall_image.hpp"

namespace koral {

struct CentralPanelCache {
  RingCopy rows;
  WaterfallPicture waterfall;
  OverviewPicture overview;
  std::vector<DecoderSnapshot> decoders;
  std::vector<LabelLayout> labels;
};

}  // namespace koral
