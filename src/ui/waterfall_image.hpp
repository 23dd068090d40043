// User interface: the two pictures of the central panel made from the engine's waterfall rows:
// the waterfall itself (frequency down the panel, time right to left) and the whole-band strip.
// The engine's ring is read only to copy the rows that arrived since the last frame into the
// interface's own copy; the pictures are made from that copy without the lock. The waterfall
// scrolls by the new columns alone; it is made again in full only when the view, the size or the
// engine's ring changes, and recoloured when the palette does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/pacing.hpp"
#include "engine/waterfall_ring.hpp"
#include "platform/shell/window_shell.hpp"
#include "ui/colour.hpp"

namespace koral {

// 256 opaque colours, one per waterfall pixel byte.
using Palette = std::array<Colour, 256>;

// The palette's path: from the weakest level (position 0) to the strongest (1), straight
// between these colours.
struct ColourStop {
  float position;
  float r, g, b;
};

inline constexpr std::array<ColourStop, 6> COLOUR_STOPS{{
    {0.0f, 4, 6, 28},
    {0.25f, 10, 40, 140},
    {0.5f, 20, 170, 220},
    {0.7f, 140, 230, 150},
    {0.85f, 255, 235, 70},
    {1.0f, 255, 255, 255},
}};

inline constexpr Colour NO_BIN_COLOUR = rgb(40, 40, 46);  // a pixel row outside the slice
inline constexpr Colour NO_ROW_COLOUR = rgb(4, 6, 28);    // a column older than the ring's rows

// The colour scale starts 3 dB below the noise floor, moves 20 dB per unit of brightness and
// spans 60 - 45 × contrast dB; gamma below 0.1 counts as 0.1. A NaN position is white.
Palette build_palette(float brightness, float contrast, float gamma, float noise_floor_db);

// Bins [lo, hi) of a ring row, lowest frequency first.
struct BinRange {
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;

  bool operator==(const BinRange&) const = default;
};

// For each of `rows` pixel rows from the top (the highest frequency), the bins it covers, or
// nothing when it lies outside the received slice. A row inside the slice covers at least one
// bin.
std::vector<std::optional<BinRange>> waterfall_bin_ranges(double view_center_hz, double hz_per_px,
                                                          std::uint32_t rows, double low_edge_hz,
                                                          double hz_per_bin, std::uint64_t bins);

// The whole-band strip's rows: the N bins split evenly over `rows`, the highest bins in row 0,
// every row at least one bin. Empty without bins.
std::vector<BinRange> overview_bin_ranges(std::uint64_t bins, std::uint32_t rows);

// Six values; the waterfall picture is made again only when they change.
struct WaterfallCacheKey {
  std::int64_t version = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t centre = 0;
  std::int64_t zoom = 0;
  std::int64_t palette = 0;

  bool operator==(const WaterfallCacheKey&) const = default;
};

// The cache key of the waterfall picture. `rows_pushed` is the engine's row count that never
// goes back, so a new source with the same geometry never repeats an old key.
WaterfallCacheKey waterfall_cache_key(std::uint64_t rows_pushed, std::uint32_t width,
                                      std::uint32_t height, double view_center_hz, double hz_per_px,
                                      float noise_floor_db, float brightness, float contrast,
                                      float gamma);

// The interface's copy of the newest rows of the engine's ring, with the ring's geometry. Row n
// (counted over the engine's life) lies in slot n mod capacity.
struct RingCopy {
  std::uint64_t width = 0;     // bytes per row
  std::uint64_t capacity = 0;  // rows
  std::vector<std::uint8_t> pixels;
  std::uint64_t newest = 0;   // the engine's row count at the last copy
  std::uint64_t held = 0;     // how many of the newest rows the copy holds
  std::uint64_t filled = 0;   // the ring's filled rows at the last copy
  std::uint64_t version = 0;  // the ring's rows since its reset, at the last copy
  // The engine's row count at the ring's last reset; a new one empties the copy.
  std::uint64_t epoch = ~std::uint64_t{0};
  std::uint64_t resets = 0;  // epochs seen: a picture made before the last one is stale
};

// Gives the copy the ring's geometry, allocating outside the lock; nothing when it has it.
void prepare_ring_copy(RingCopy& copy, std::uint64_t width, std::uint64_t capacity);

// Under the engine's lock: copies the rows that arrived since the last copy, and older ones
// when fewer than `wanted` of the newest are held (the panel grew). False, copying nothing,
// when the ring's geometry is not the copy's (prepare it and try again).
bool sync_ring_copy(RingCopy& copy, const WaterfallRing& ring, std::uint64_t wanted);

// The row `age` places back from the newest; empty when the copy does not hold it.
std::span<const std::uint8_t> ring_copy_row(const RingCopy& copy, std::uint64_t age);

// What a picture is made from, besides the rows.
struct PictureInputs {
  double view_center_hz = 0.0;
  double hz_per_px = 1.0;
  double low_edge_hz = 0.0;
  double hz_per_bin = 1.0;
  float noise_floor_db = 0.0f;
  float brightness = 0.0f;
  float contrast = 0.5f;
  float gamma = 1.0f;

  bool operator==(const PictureInputs&) const = default;
};

// The waterfall picture as its texture holds it: one texture row per picture column, so that
// a new column is one contiguous run of texels, and the columns kept as a ring, so that a new
// row replaces the oldest column instead of moving every other.
struct WaterfallPicture {
  std::uint32_t width = 0;            // W, picture columns (time)
  std::uint32_t height = 0;           // Hp, picture rows (frequency)
  std::uint32_t start = 0;            // the texture row of the leftmost column
  std::vector<std::uint8_t> levels;   // W × Hp: each pixel's largest byte, by texture row
  std::vector<std::uint8_t> has_row;  // W: whether the texture row's column has a ring row
  std::vector<Colour> texels;         // W × Hp, by texture row
  // The rows' bin ranges: runs [first, end) of rows that have bins, and each row's bins.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> covered;
  std::vector<BinRange> bins_of;
  PictureInputs inputs{};  // of the ranges and the palette in use
  Palette palette{};
  std::uint64_t filled = 0;  // the ring's filled rows when the columns were made
  std::uint64_t newest = 0;  // the engine's row count then
  std::uint64_t bins = 0;    // the row width the ranges were made for
  std::uint64_t resets = 0;  // the copy's resets when the picture was made
  bool made = false;
};

// The colour of the picture's column x (0 the leftmost, the oldest) and row y (0 the top).
Colour waterfall_pixel(const WaterfallPicture& picture, std::uint32_t x, std::uint32_t y);

// Texture rows [first, first + count) that changed.
struct TextureRows {
  std::uint32_t first = 0;
  std::uint32_t count = 0;

  bool operator==(const TextureRows&) const = default;
};

// What an update did to the picture.
struct PictureChange {
  bool whole = false;               // every texel (and perhaps the size) changed
  std::vector<TextureRows> rows{};  // otherwise these texture rows
};

// Brings the picture up to the copy and the inputs: in full when the size, the view or the
// ring changed or more columns arrived than the picture has; else the new columns in place of
// the oldest; recoloured when the palette's inputs changed. The result equals a picture made in
// full from the same rows and inputs.
PictureChange update_waterfall_picture(WaterfallPicture& picture, const RingCopy& copy,
                                       std::uint32_t width, std::uint32_t height,
                                       const PictureInputs& inputs);

// The whole-band strip: 128 columns of four ring rows each, the newest at the right.
inline constexpr std::uint32_t OVERVIEW_COLUMNS = 128;
inline constexpr std::uint32_t OVERVIEW_ROWS_PER_COLUMN = 4;
inline constexpr std::uint64_t OVERVIEW_RING_ROWS = OVERVIEW_COLUMNS * OVERVIEW_ROWS_PER_COLUMN;

// The strip's picture, row-major, and each ring row reduced to the strip's rows once: a column
// is then the largest of four reduced rows.
struct OverviewPicture {
  std::uint32_t height = 0;    // Hs
  std::vector<Colour> pixels;  // 128 × Hs
  std::uint64_t bins = 0;      // the row width the reductions were made for
  std::vector<BinRange> ranges;
  std::vector<std::uint8_t> reduced;      // OVERVIEW_RING_ROWS slots of Hs bytes
  std::vector<std::uint64_t> reduced_of;  // per slot: the row number + 1, 0 when empty
  std::vector<std::uint8_t> column;       // scratch, Hs bytes
};

void build_overview(OverviewPicture& picture, const RingCopy& copy, std::uint32_t height,
                    const Palette& palette);

// Due every 120 ms (strictly more) or while there is no texture yet.
bool overview_due(MonoTime timer, MonoTime now, bool texture_exists);

// The texture "waterfall" brought up to the picture: created at the first call, then replaced
// in full or by the rows that changed. Its texels are the picture's columns (see above).
void upload_waterfall(ShellContext& shell, std::optional<TextureHandle>& texture,
                      const WaterfallPicture& picture, const PictureChange& change);
// The texture "overview", 128 × Hs.
void upload_overview(ShellContext& shell, std::optional<TextureHandle>& texture,
                     const OverviewPicture& picture);

}  // namespace koral
