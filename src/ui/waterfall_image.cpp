/*
 * Turns waterfall rows into two pictures and sends them to textures: a zoomed view with one ring
 * row per column, newest at the right, and an overview whose columns each join several rows.
 * prepare_ring_copy sizes a RingCopy, sync_ring_copy brings it up to date, and both pictures read
 * their rows from that copy. The zoomed picture is itself a ring of columns, so a few new rows
 * cost a few columns; update_waterfall_picture reports what it touched and upload_waterfall sends
 * that part.
 */
#include "ui/waterfall_image.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/saturate.hpp"

namespace koral {

namespace {

constexpr auto OVERVIEW_PERIOD = std::chrono::milliseconds(120);

// Comparisons fail for NaN, so it stays NaN here and fits no pair of stops below.
float clamp_unit(float x) {
  if (x < 0.0f) return 0.0f;
  if (x > 1.0f) return 1.0f;
  return x;
}

std::uint8_t channel(float lower, float upper, float t) {
  const float v = lower + (upper - lower) * t;
  return saturate_trunc<std::uint8_t>(std::min(std::max(v, 0.0f), 255.0f));
}

// Most rows cover one bin or two: both ends are read without a branch on the width, and the
// loop over the bins between them runs only for wider rows.
std::uint8_t largest(const std::uint8_t* row, BinRange range) {
  // The range must hold at least one bin and end within the row. For {5, 9} this line reads bins 5
  // and 8 and the loop reads 6 and 7; for {7, 8} both reads are bin 7.
  std::uint8_t m = std::max(row[range.lo], row[range.hi - 1]);
  for (std::uint32_t i = range.lo + 1; i + 1 < range.hi; ++i) m = std::max(m, row[i]);
  return m;
}

// Wrapping arithmetic: a saturated noise floor times 10^9 leaves the range, and the key only
// has to change with it.
std::int64_t wrapping_sum(std::initializer_list<std::pair<std::int64_t, std::uint64_t>> terms) {
  // Unsigned because signed overflow is undefined; a negative value still gives the right two's
  // complement product.
  std::uint64_t sum = 0;
  for (const auto& [value, factor] : terms) sum += static_cast<std::uint64_t>(value) * factor;
  return static_cast<std::int64_t>(sum);
}

// A difference here changes which bins a row covers, so the stored levels are useless and the
// picture is remade. A difference in same_palette alone needs only recolour.
bool same_view(const PictureInputs& a, const PictureInputs& b) {
  return a.view_center_hz == b.view_center_hz && a.hz_per_px == b.hz_per_px &&
         a.low_edge_hz == b.low_edge_hz && a.hz_per_bin == b.hz_per_bin;
}

bool same_palette(const PictureInputs& a, const PictureInputs& b) {
  return a.noise_floor_db == b.noise_floor_db && a.brightness == b.brightness &&
         a.contrast == b.contrast && a.gamma == b.gamma;
}

Palette palette_of(const PictureInputs& in) {
  return build_palette(in.brightness, in.contrast, in.gamma, in.noise_floor_db);
}

// Column x of the picture into texture row r.
void make_column(WaterfallPicture& p, const RingCopy& copy, std::uint32_t x, std::uint32_t r) {
  // The rightmost column has age 0, the newest row. A row past the filled part of the ring, or not
  // held in the copy, comes back empty.
  const std::uint64_t age = p.width - 1 - x;
  Colour* texels = p.texels.data() + static_cast<std::size_t>(r) * p.height;
  const std::span<const std::uint8_t> row =
      age < copy.filled ? ring_copy_row(copy, age) : std::span<const std::uint8_t>{};
  if (row.empty()) {
    // Old levels stay behind in this texture row; the zero keeps recolour from reading them.
    p.has_row[r] = 0;
    std::fill_n(texels, p.height, NO_ROW_COLOUR);
    return;
  }
  p.has_row[r] = 1;
  std::uint8_t* levels = p.levels.data() + static_cast<std::size_t>(r) * p.height;
  const BinRange* bins = p.bins_of.data();
  const std::uint8_t* bytes = row.data();
  std::uint32_t y = 0;
  // The stretches are ascending and apart, so y stands at the end of the last one and the fill
  // covers the gap up to the next.
  for (const auto& [first, end] : p.covered) {
    std::fill(texels + y, texels + first, NO_BIN_COLOUR);
    for (y = first; y < end; ++y) {
      const std::uint8_t level = largest(bytes, bins[y]);
      levels[y] = level;
      texels[y] = p.palette[level];
    }
  }
  std::fill(texels + y, texels + p.height, NO_BIN_COLOUR);
}

// Works from the stored levels, without the ring copy. Texels outside the covered stretches and
// columns without a row keep their fixed colours, which do not depend on the palette.
void recolour(WaterfallPicture& p) {
  for (std::uint32_t r = 0; r < p.width; ++r) {
    if (!p.has_row[r]) continue;
    Colour* texels = p.texels.data() + static_cast<std::size_t>(r) * p.height;
    const std::uint8_t* levels = p.levels.data() + static_cast<std::size_t>(r) * p.height;
    for (const auto& [first, end] : p.covered) {
      for (std::uint32_t y = first; y < end; ++y) texels[y] = p.palette[levels[y]];
    }
  }
}

void set_ranges(WaterfallPicture& p, const std::vector<std::optional<BinRange>>& ranges) {
  p.covered.clear();
  p.bins_of.assign(ranges.size(), BinRange{});
  for (std::uint32_t y = 0; y < ranges.size(); ++y) {
    if (!ranges[y]) continue;
    p.bins_of[y] = *ranges[y];
    // Neighbouring rows join one stretch: bins at rows 2, 3 and 5 give {2, 4} and {5, 6}.
    if (!p.covered.empty() && p.covered.back().second == y) {
      ++p.covered.back().second;
    } else {
      p.covered.emplace_back(y, y + 1);
    }
  }
}

// The texture rows of picture columns [x, x + count), split where the ring of columns wraps.
void add_columns(PictureChange& change, const WaterfallPicture& p, std::uint32_t x,
                 std::uint32_t count) {
  if (count == 0) return;
  const std::uint32_t first = (p.start + x) % p.width;
  // With width 8, start 2, x 5 and count 3 the first texture row is 7; one row fits before the
  // wrap, giving {7, 1} and {0, 2}.
  const std::uint32_t before_wrap = std::min(count, p.width - first);
  change.rows.push_back(TextureRows{first, before_wrap});
  if (before_wrap < count) change.rows.push_back(TextureRows{0, count - before_wrap});
}

}  // namespace

Palette build_palette(float brightness, float contrast, float gamma, float noise_floor_db) {
  Palette palette{};
  // The floor keeps the power above zero, and fmax also replaces a NaN gamma by it.
  const float power = std::fmax(gamma, 0.1f);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const float db = static_cast<float>(i) * 0.5f - 150.0f;
    // Levels are half decibels from -150. With a noise floor of -110 and brightness and contrast
    // 0, the scale runs from -113 dB (level 74) to -53 dB (level 194). Contrast 1 narrows the 60
    // dB to 15, and brightness 1 starts the scale 20 dB lower.
    float x = (db - (noise_floor_db - 3.0f) + 20.0f * brightness) / (60.0f - 45.0f * contrast);
    x = clamp_unit(std::pow(clamp_unit(x), power));
    // White remains when no pair of stops fits, as with a NaN noise floor.
    palette[i] = rgb(255, 255, 255);
    for (std::size_t k = 0; k + 1 < COLOUR_STOPS.size(); ++k) {
      const ColourStop& lo = COLOUR_STOPS[k];
      const ColourStop& hi = COLOUR_STOPS[k + 1];
      // Written as a negation so that a NaN x skips the pair; x < lo cannot pass for a later pair,
      // since the first fitting one ends the loop.
      if (!(hi.position >= x)) continue;
      const float t = (x - lo.position) / (hi.position - lo.position);
      palette[i] = rgb(channel(lo.r, hi.r, t), channel(lo.g, hi.g, t), channel(lo.b, hi.b, t));
      break;
    }
  }
  return palette;
}

std::vector<std::optional<BinRange>> waterfall_bin_ranges(double view_center_hz, double hz_per_px,
                                                          std::uint32_t rows, double low_edge_hz,
                                                          double hz_per_bin, std::uint64_t bins) {
  std::vector<std::optional<BinRange>> ranges(rows);
  if (bins == 0) return ranges;
  const double n = static_cast<double>(bins);
  const double half_rows = static_cast<double>(rows) / 2.0;
  for (std::uint32_t i = 0; i < rows; ++i) {
    // Row 0 is the top and the highest frequency. With centre 1000, 10 Hz per row and 4 rows it
    // lies at 1015 and spans 1010 to 1020; over a low edge of 900 and 4 Hz bins, a is 27.5 and b
    // is 30, so it covers bins 27 to 29.
    const double f = view_center_hz - (static_cast<double>(i) + 0.5 - half_rows) * hz_per_px;
    const double a = (f - hz_per_px / 2.0 - low_edge_hz) / hz_per_bin;
    const double b = (f + hz_per_px / 2.0 - low_edge_hz) / hz_per_bin;
    if (b < 0.0 || a >= n) continue;
    // lo stops at the last bin and hi is at least lo + 1, so a row narrower than a bin still
    // covers one and largest never gets an empty range.
    const double lo = std::min(std::floor(std::max(a, 0.0)), n - 1.0);
    const double hi = std::max(lo + 1.0, std::min(std::ceil(b), n));
    ranges[i] = BinRange{saturate_trunc<std::uint32_t>(lo), saturate_trunc<std::uint32_t>(hi)};
  }
  return ranges;
}

std::vector<BinRange> overview_bin_ranges(std::uint64_t bins, std::uint32_t rows) {
  std::vector<BinRange> ranges;
  if (bins == 0) return ranges;
  ranges.reserve(rows);
  const std::uint64_t n = bins;
  for (std::uint64_t y = 0; y < rows; ++y) {
    // Top row first, highest bins first: 10 bins in 4 rows give {8, 10}, {5, 8}, {3, 5} and {0,
    // 3}, without gaps.
    const std::uint64_t g = n - n * (y + 1) / rows;
    // With more rows than bins g can equal n, as in row 0 of 2 bins over 4 rows; the bounds then
    // give {1, 2}, and neighbouring rows repeat a bin.
    const std::uint64_t lo = std::min(g, n - 1);
    const std::uint64_t hi = std::min(std::max(n - n * y / rows, g + 1), n);
    ranges.push_back(BinRange{static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)});
  }
  return ranges;
}

WaterfallCacheKey waterfall_cache_key(std::uint64_t rows_pushed, std::uint32_t width,
                                      std::uint32_t height, double view_center_hz, double hz_per_px,
                                      float noise_floor_db, float brightness, float contrast,
                                      float gamma) {
  // Settings are rounded to steps, so smaller changes leave the key alone: a tenth of a Hz for the
  // centre, a thousandth for the zoom. A floor of -110, brightness 0.25, contrast 0.5 and gamma 1
  // give the palette part -109974949900.
  return WaterfallCacheKey{
      .version = static_cast<std::int64_t>(rows_pushed),
      .width = width,
      .height = height,
      .centre = saturate_trunc<std::int64_t>(view_center_hz * 10.0),
      .zoom = saturate_trunc<std::int64_t>(hz_per_px * 1000.0),
      .palette = wrapping_sum({{saturate_trunc<std::int64_t>(noise_floor_db), 1'000'000'000},
                               {saturate_trunc<std::int64_t>(brightness * 100.0f), 1'000'000},
                               {saturate_trunc<std::int64_t>(contrast * 100.0f), 1000},
                               {saturate_trunc<std::int64_t>(gamma * 100.0f), 1}}),
  };
}

// Does nothing when the size already fits, so the held rows survive. Otherwise the copy is
// emptied, and the all-ones epoch makes the next sync see a new one and count a reset.
void prepare_ring_copy(RingCopy& copy, std::uint64_t width, std::uint64_t capacity) {
  if (copy.width == width && copy.capacity == capacity && copy.pixels.size() == width * capacity) {
    return;
  }
  copy.pixels.assign(width * capacity, 0);
  copy.width = width;
  copy.capacity = capacity;
  copy.held = 0;
  copy.filled = 0;
  copy.epoch = ~std::uint64_t{0};
}

// Returns false and leaves the copy untouched when its size does not match the ring's;
// prepare_ring_copy has to come first.
bool sync_ring_copy(RingCopy& copy, const WaterfallRing& ring, std::uint64_t wanted) {
  if (ring.waterfall_width != copy.width || ring.waterfall_rows != copy.capacity ||
      copy.pixels.size() != copy.width * copy.capacity ||
      ring.waterfall.size() < ring.waterfall_width * ring.waterfall_rows) {
    return false;
  }
  // The difference is constant while both counters advance together. If it changes, or rows_pushed
  // falls back, the held rows no longer continue the ring's: they are dropped, and the reset count
  // makes the picture start afresh.
  const std::uint64_t epoch = ring.rows_pushed - ring.waterfall_version;
  if (epoch != copy.epoch || ring.rows_pushed < copy.newest) {
    copy.epoch = epoch;
    copy.held = 0;
    ++copy.resets;
  }
  const auto take = [&](std::uint64_t age) {
    const std::span<const std::uint8_t> row = waterfall_row(ring, age);
    // The slot follows the row's number, not its age, so held rows need not move. With capacity
    // 100 and 250 rows pushed, age 0 is row 249 in slot 49; three rows later it is age 3, still in
    // slot 49.
    const std::uint64_t slot = (ring.rows_pushed - 1 - age) % copy.capacity;
    std::memcpy(copy.pixels.data() + slot * copy.width, row.data(), row.size());
  };
  // This wraps when rows_pushed fell back, but held is then 0 and the first branch below does not
  // depend on it.
  const std::uint64_t fresh = ring.rows_pushed - copy.newest;
  const std::uint64_t target = std::min({ring.waterfall_filled, wanted, copy.capacity});
  std::uint64_t held = copy.held;
  if (held == 0 || fresh >= target) {
    for (std::uint64_t age = 0; age < target; ++age) take(age);
    held = target;
  } else {
    // New rows first, then older ones if more are wanted than held. With 50 held, 2 fresh, 60
    // wanted and enough filled, ages 0 and 1 are copied, then 52 to 59.
    for (std::uint64_t age = 0; age < fresh; ++age) take(age);
    held = std::min(held + fresh, ring.waterfall_filled);
    for (std::uint64_t age = held; age < target; ++age) take(age);
    held = std::max(held, target);
  }
  copy.newest = ring.rows_pushed;
  copy.held = held;
  copy.filled = ring.waterfall_filled;
  copy.version = ring.waterfall_version;
  return true;
}

std::span<const std::uint8_t> ring_copy_row(const RingCopy& copy, std::uint64_t age) {
  // An empty span means the row is not held. Otherwise the span points into the copy and is good
  // only until its pixels change.
  if (age >= copy.held) return {};
  const std::uint64_t slot = (copy.newest - 1 - age) % copy.capacity;
  return std::span<const std::uint8_t>(copy.pixels).subspan(slot * copy.width, copy.width);
}

Colour waterfall_pixel(const WaterfallPicture& picture, std::uint32_t x, std::uint32_t y) {
  // start is the texture row of the leftmost column.
  const std::uint32_t r = (picture.start + x) % picture.width;
  return picture.texels[static_cast<std::size_t>(r) * picture.height + y];
}

PictureChange update_waterfall_picture(WaterfallPicture& p, const RingCopy& copy,
                                       std::uint32_t width, std::uint32_t height,
                                       const PictureInputs& inputs) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  PictureChange change;
  const bool recoloured = !p.made || !same_palette(p.inputs, inputs);
  if (recoloured) p.palette = palette_of(inputs);
  // Wraps if the copy's count fell back; the test for copy.newest < p.newest below remakes the
  // picture in that case.
  const std::uint64_t fresh = copy.newest - p.newest;
  // Columns can be reused only with the same size, view, bins and run of rows, and only if at
  // least one old column stays in sight.
  const bool remade = !p.made || width != p.width || height != p.height ||
                      !same_view(p.inputs, inputs) || copy.resets != p.resets ||
                      copy.width != p.bins || copy.newest < p.newest || fresh >= width;
  p.inputs = inputs;
  if (remade) {
    const std::size_t texels = static_cast<std::size_t>(width) * height;
    p.width = width;
    p.height = height;
    p.start = 0;
    p.levels.assign(texels, 0);
    p.has_row.assign(width, 0);
    // No fill is needed: make_column writes every texel of its row.
    p.texels.resize(texels);
    set_ranges(p, waterfall_bin_ranges(inputs.view_center_hz, inputs.hz_per_px, height,
                                       inputs.low_edge_hz, inputs.hz_per_bin, copy.width));
    for (std::uint32_t x = 0; x < width; ++x) make_column(p, copy, x, x);
    p.filled = copy.filled;
    p.newest = copy.newest;
    p.bins = copy.width;
    p.resets = copy.resets;
    p.made = true;
    change.whole = true;
    return change;
  }

  const auto k = static_cast<std::uint32_t>(fresh);
  if (k > 0) {
    // The k oldest columns' texture rows take the k new columns at the right.
    const std::uint32_t old_start = p.start;
    // With width 800, start 798 and 3 new rows, start becomes 1 and columns 797 to 799 go to
    // texture rows 798, 799 and 0. The start must move before add_columns, which reads it.
    p.start = (p.start + k) % width;
    for (std::uint32_t j = 0; j < k; ++j) {
      make_column(p, copy, width - k + j, (old_start + j) % width);
    }
    add_columns(change, p, width - k, k);
    // With the ring full, the columns moved past its oldest row lose their row.
    const std::uint64_t lost_end = std::min<std::uint64_t>(width, p.filled + k);
    // With 500 rows filled before and after, width 800 and 3 new rows, lost_end is 503: columns
    // 297 to 299 have ages 502 to 500, past the ring, and are blanked.
    if (copy.filled < lost_end) {
      const auto first_x = static_cast<std::uint32_t>(width - lost_end);
      const auto count = static_cast<std::uint32_t>(lost_end - copy.filled);
      for (std::uint32_t x = first_x; x < first_x + count; ++x) {
        make_column(p, copy, x, (p.start + x) % width);
      }
      add_columns(change, p, first_x, count);
    }
    p.filled = copy.filled;
    p.newest = copy.newest;
  }
  if (recoloured) {
    // The whole texture is sent after this, so the list of rows is dropped.
    recolour(p);
    change.whole = true;
    change.rows.clear();
  }
  return change;
}

// At exactly 120 ms the overview is not yet due.
bool overview_due(MonoTime timer, MonoTime now, bool texture_exists) {
  return !texture_exists || now - timer > OVERVIEW_PERIOD;
}

void build_overview(OverviewPicture& p, const RingCopy& copy, std::uint32_t height,
                    const Palette& palette) {
  height = std::max(height, 1u);
  if (height != p.height || copy.width != p.bins || p.ranges.size() != height) {
    p.height = height;
    p.bins = copy.width;
    p.ranges = overview_bin_ranges(copy.width, height);
    p.reduced.assign(OVERVIEW_RING_ROWS * height, 0);
    p.reduced_of.assign(OVERVIEW_RING_ROWS, 0);
    p.column.assign(height, 0);
  }
  p.pixels.assign(static_cast<std::size_t>(OVERVIEW_COLUMNS) * height, NO_ROW_COLOUR);
  if (p.ranges.size() != height) return;  // no bins
  const std::uint64_t limit = std::min(copy.filled, OVERVIEW_RING_ROWS);
  for (std::uint32_t c = 0; c < OVERVIEW_COLUMNS; ++c) {
    // The last column starts at age 0, and each one to its left starts OVERVIEW_ROWS_PER_COLUMN
    // rows older.
    const std::uint64_t first_age =
        static_cast<std::uint64_t>(OVERVIEW_ROWS_PER_COLUMN) * (OVERVIEW_COLUMNS - 1 - c);
    if (first_age >= limit) continue;
    std::fill(p.column.begin(), p.column.end(), std::uint8_t{0});
    bool any = false;
    for (std::uint64_t age = first_age; age < first_age + OVERVIEW_ROWS_PER_COLUMN; ++age) {
      if (age >= limit) break;
      const std::span<const std::uint8_t> row = ring_copy_row(copy, age);
      if (row.empty()) break;
      const std::uint64_t number = copy.newest - 1 - age;
      const std::size_t slot = number % OVERVIEW_RING_ROWS;
      std::uint8_t* reduced = p.reduced.data() + slot * height;
      // Each ring row is reduced to the picture's height once and kept under its number. The
      // number is stored plus one so that 0 can mean an empty slot. Ages below the limit never
      // share a slot within one pass.
      if (p.reduced_of[slot] != number + 1) {
        for (std::uint32_t y = 0; y < height; ++y) reduced[y] = largest(row.data(), p.ranges[y]);
        p.reduced_of[slot] = number + 1;
      }
      for (std::uint32_t y = 0; y < height; ++y) p.column[y] = std::max(p.column[y], reduced[y]);
      any = true;
    }
    // A column without rows keeps NO_ROW_COLOUR instead of showing level 0.
    if (!any) continue;
    for (std::uint32_t y = 0; y < height; ++y) {
      // Stored upright, row by row, unlike the waterfall's texels.
      p.pixels[static_cast<std::size_t>(y) * OVERVIEW_COLUMNS + c] = palette[p.column[y]];
    }
  }
}

void upload_waterfall(ShellContext& shell, std::optional<TextureHandle>& texture,
                      const WaterfallPicture& picture, const PictureChange& change) {
  // The texture is the picture turned on its side: Hp texels wide, one texture row per column.
  const std::uint32_t tex_w = picture.height;
  const std::uint32_t tex_h = picture.width;
  if (!texture || !*texture) {
    texture = shell.create_texture("waterfall", tex_w, tex_h, picture.texels, true);
    return;
  }
  if (change.whole || texture->width != tex_w || texture->height != tex_h) {
    shell.replace_texture(*texture, tex_w, tex_h, picture.texels);
    return;
  }
  // Each block spans the full texture width, so its texels lie together in the picture and can be
  // passed as one span. An empty list sends nothing.
  for (const TextureRows& rows : change.rows) {
    const std::span<const Colour> texels =
        std::span<const Colour>(picture.texels)
            .subspan(static_cast<std::size_t>(rows.first) * tex_w,
                     static_cast<std::size_t>(rows.count) * tex_w);
    shell.replace_texture_rect(*texture, 0, rows.first, tex_w, rows.count, texels);
  }
}

void upload_overview(ShellContext& shell, std::optional<TextureHandle>& texture,
                     const OverviewPicture& picture) {
  if (!texture || !*texture) {
    texture =
        shell.create_texture("overview", OVERVIEW_COLUMNS, picture.height, picture.pixels, true);
    return;
  }
  // Sent whole, since new rows shift the contents of the columns.
  shell.replace_texture(*texture, OVERVIEW_COLUMNS, picture.height, picture.pixels);
}

}  // namespace koral
