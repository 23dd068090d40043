#include "ui/waterfall_image.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "engine/engine_state.hpp"
#include "support/gui/fake_shell.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// ---- palette ----

TEST(Palette, TheScaleStartsThreeDbBelowTheFloorAndSpansSixtyLessFortyFiveTimesContrast) {
  // Floor -120 dB, contrast 0.5: -123 dB (index 54) is the scale's start, -85.5 dB (129) its end.
  const Palette p = build_palette(0.0f, 0.5f, 1.0f, -120.0f);
  EXPECT_EQ(p[0], rgb(4, 6, 28));
  EXPECT_EQ(p[54], rgb(4, 6, 28));
  EXPECT_NE(p[55], rgb(4, 6, 28));
  EXPECT_NE(p[128], rgb(255, 255, 255));
  EXPECT_EQ(p[129], rgb(255, 255, 255));
  EXPECT_EQ(p[255], rgb(255, 255, 255));
  // -112.5 dB lies at 0.28, between the stops 0.25 (10, 40, 140) and 0.5 (20, 170, 220).
  EXPECT_EQ(p[75], rgb(11, 55, 149));
}

TEST(Palette, GammaBelowOneTenthCountsAsOneTenth) {
  EXPECT_EQ(build_palette(0.0f, 0.5f, 0.02f, -120.0f), build_palette(0.0f, 0.5f, 0.1f, -120.0f));
  EXPECT_NE(build_palette(0.0f, 0.5f, 0.2f, -120.0f), build_palette(0.0f, 0.5f, 0.1f, -120.0f));
}

TEST(Palette, ANanPositionIsWhiteAndEveryColourOpaque) {
  for (const Colour c : build_palette(0.0f, 0.5f, 1.0f, NaN)) EXPECT_EQ(c, rgb(255, 255, 255));
  for (const Colour c : build_palette(-1.0f, 1.0f, 3.0f, -150.0f)) EXPECT_EQ(c >> 24, 255u);
}

// ---- bin ranges ----

TEST(WaterfallBinRanges, OneBinPerRowAtTheBinWidthTopRowHighest) {
  const std::uint64_t n = 4096;
  const double centre = 7030000.0, hz_per_bin = 23.4375;
  const std::uint32_t rows = 600;
  const auto ranges =
      waterfall_bin_ranges(centre, hz_per_bin, rows, centre - 48000.0, hz_per_bin, n);
  ASSERT_EQ(ranges.size(), rows);
  for (std::uint32_t i = 0; i < rows; ++i) {
    const std::uint32_t bin = n / 2 + rows / 2 - 1 - i;
    ASSERT_EQ(ranges[i], (BinRange{bin, bin + 1})) << "row " << i;
  }
}

TEST(WaterfallBinRanges, AtOneHzPerPixelNeighbouringRowsShareABin) {
  const double centre = 7030000.0;
  const auto ranges =
      waterfall_bin_ranges(centre + 1000.0, 1.0, 400, centre - 48000.0, 23.4375, 4096);
  std::size_t shared = 0, single = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    ASSERT_TRUE(ranges[i].has_value());
    // A row across a bin border takes both bins.
    EXPECT_LE(ranges[i]->hi - ranges[i]->lo, 2u);
    if (ranges[i]->hi == ranges[i]->lo + 1) ++single;
    if (i > 0 && ranges[i] == ranges[i - 1]) ++shared;
  }
  EXPECT_GT(single, 360u);
  EXPECT_GT(shared, 330u);
}

TEST(WaterfallBinRanges, RowsBeyondTheSliceHaveNoneAndWideRowsTakeEveryBinTheyTouch) {
  const double low = 7030000.0 - 48000.0;
  // The view's middle on the slice's low edge: the lower half lies below the slice.
  const auto edge = waterfall_bin_ranges(low, 15.0, 100, low, 23.4375, 4096);
  EXPECT_TRUE(edge[0].has_value());
  EXPECT_TRUE(edge[49].has_value());
  EXPECT_EQ(*edge[49], (BinRange{0, 1}));
  EXPECT_FALSE(edge[51].has_value());
  EXPECT_FALSE(edge[99].has_value());
  const auto top = waterfall_bin_ranges(low + 96000.0, 15.0, 100, low, 23.4375, 4096);
  EXPECT_FALSE(top[0].has_value());
  EXPECT_FALSE(top[49].has_value());
  EXPECT_EQ(*top[50], (BinRange{4095, 4096}));
  // 100 Hz per row over 23.4375 Hz bins: five bins at most, four at least.
  for (const auto& r : waterfall_bin_ranges(low + 48000.0, 100.0, 50, low, 23.4375, 4096)) {
    ASSERT_TRUE(r.has_value());
    EXPECT_GE(r->hi - r->lo, 4u);
    EXPECT_LE(r->hi - r->lo, 6u);
  }
  for (const auto& r : waterfall_bin_ranges(low, 15.0, 10, low, 23.4375, 0)) {
    EXPECT_FALSE(r.has_value());
  }
}

TEST(OverviewBinRanges, RowZeroHoldsTheHighestBinsAndEveryRowOneAtLeast) {
  for (const auto& [bins, rows] : std::vector<std::pair<std::uint64_t, std::uint32_t>>{
           {4096, 600}, {8192, 577}, {256, 600}, {4096, 1}}) {
    const auto ranges = overview_bin_ranges(bins, rows);
    ASSERT_EQ(ranges.size(), rows);
    EXPECT_EQ(ranges.front().hi, bins);
    EXPECT_EQ(ranges.back().lo, 0u);
    for (std::size_t y = 0; y < rows; ++y) {
      EXPECT_LT(ranges[y].lo, ranges[y].hi);
      EXPECT_LE(ranges[y].hi, bins);
      // Even split: no bin left out between two rows when there are more bins than rows.
      if (y > 0 && bins >= rows) {
        EXPECT_EQ(ranges[y].hi, ranges[y - 1].lo);
      }
    }
  }
  EXPECT_TRUE(overview_bin_ranges(0, 100).empty());
}

// ---- cache key ----

WaterfallCacheKey key_with_floor(float floor) {
  return waterfall_cache_key(500, 900, 630, 7024180.0, 15.0, floor, 0.0f, 0.5f, 1.0f);
}

TEST(WaterfallCacheKey, TheNoiseFloorCountsInWholeDecibels) {
  EXPECT_EQ(key_with_floor(-97.4f), key_with_floor(-97.9f));
  EXPECT_NE(key_with_floor(-97.9f), key_with_floor(-98.1f));
  EXPECT_EQ(key_with_floor(NaN), key_with_floor(0.4f));
  EXPECT_EQ(key_with_floor(-std::numeric_limits<float>::infinity()), key_with_floor(-1e30f));
}

TEST(WaterfallCacheKey, SixValuesInOrderSaturatingAndNanAsZero) {
  const WaterfallCacheKey k =
      waterfall_cache_key(12, 900, 630, 7024180.26, 15.0004, -97.6f, 0.5f, 0.25f, 1.5f);
  EXPECT_EQ(k, (WaterfallCacheKey{12, 900, 630, 70241802, 15000,
                                  -97'000'000'000 + 50'000'000 + 25'000 + 150}));
  const WaterfallCacheKey wild = waterfall_cache_key(0, 1, 1, 1e300, NaN, 0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(wild.centre, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(wild.zoom, 0);
  EXPECT_EQ(waterfall_cache_key(0, 1, 1, -1e300, 1.0, 0, 0, 0, 0).centre,
            std::numeric_limits<std::int64_t>::min());
  // The row count never goes back, so a new source's rows never repeat an old key.
  EXPECT_NE(waterfall_cache_key(13, 900, 630, 7024180.26, 15.0004, -97.6f, 0.5f, 0.25f, 1.5f), k);
}

TEST(OverviewTimer, DueStrictlyAfter120msOrWithoutATexture) {
  const MonoTime t{};
  EXPECT_FALSE(overview_due(t, t + 120ms, true));
  EXPECT_TRUE(overview_due(t, t + 120ms + 1ns, true));
  EXPECT_FALSE(overview_due(t + 1s, t, true));  // the start puts the timer in the future
  EXPECT_TRUE(overview_due(t + 1s, t, false));
}

// ---- the interface's copy and the pictures ----

// A ring of the engine's kind, small enough to wrap within a test.
struct TestRing {
  WaterfallRing ring;
  std::mt19937 random{7};

  TestRing(std::uint64_t width, std::uint64_t capacity) { reset(width, capacity); }

  void reset(std::uint64_t width, std::uint64_t capacity) {
    ring.waterfall.assign(width * capacity, 0);
    ring.waterfall_width = width;
    ring.waterfall_rows = capacity;
    ring.waterfall_head = 0;
    ring.waterfall_filled = 0;
    ring.waterfall_version = 0;
  }

  void push(std::size_t count) {
    std::vector<std::uint8_t> row(ring.waterfall_width);
    for (std::size_t i = 0; i < count; ++i) {
      for (std::uint8_t& b : row) b = static_cast<std::uint8_t>(random() % 200);
      push_row(ring, row);
    }
  }
};

// The waterfall as the ring shows it when everything is made afresh from it, row-major.
std::vector<Colour> plain_waterfall(const WaterfallRing& ring, std::uint32_t width,
                                    std::uint32_t height, const PictureInputs& in) {
  std::vector<Colour> pixels(static_cast<std::size_t>(width) * height, NO_BIN_COLOUR);
  const Palette palette = build_palette(in.brightness, in.contrast, in.gamma, in.noise_floor_db);
  const auto ranges = waterfall_bin_ranges(in.view_center_hz, in.hz_per_px, height, in.low_edge_hz,
                                           in.hz_per_bin, ring.waterfall_width);
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint64_t age = width - 1 - x;
    if (age >= ring.waterfall_filled) {
      for (std::uint32_t y = 0; y < height; ++y) pixels[y * width + x] = NO_ROW_COLOUR;
      continue;
    }
    const std::uint64_t r =
        (ring.waterfall_head + ring.waterfall_rows - 1 - age) % ring.waterfall_rows;
    const std::uint8_t* row = ring.waterfall.data() + r * ring.waterfall_width;
    for (std::uint32_t y = 0; y < height; ++y) {
      if (!ranges[y]) continue;
      std::uint8_t m = 0;
      for (std::uint32_t b = ranges[y]->lo; b < ranges[y]->hi; ++b) m = std::max(m, row[b]);
      pixels[y * width + x] = palette[m];
    }
  }
  return pixels;
}

// The strip as the ring shows it, row-major 128 × height.
std::vector<Colour> plain_overview(const WaterfallRing& ring, std::uint32_t height,
                                   const Palette& palette) {
  std::vector<Colour> pixels(128 * height, NO_ROW_COLOUR);
  const auto ranges = overview_bin_ranges(ring.waterfall_width, height);
  for (std::uint32_t c = 0; c < 128; ++c) {
    std::vector<std::uint8_t> best(height, 0);
    bool any = false;
    for (std::uint64_t age = 4 * (127 - c); age < 4 * (127 - c) + 4; ++age) {
      const std::span<const std::uint8_t> row = waterfall_row(ring, age);
      if (row.empty()) continue;
      any = true;
      for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t b = ranges[y].lo; b < ranges[y].hi; ++b) {
          best[y] = std::max(best[y], row[b]);
        }
      }
    }
    if (!any) continue;
    for (std::uint32_t y = 0; y < height; ++y) pixels[y * 128 + c] = palette[best[y]];
  }
  return pixels;
}

std::vector<Colour> shown(const WaterfallPicture& p) {
  std::vector<Colour> pixels(static_cast<std::size_t>(p.width) * p.height);
  for (std::uint32_t y = 0; y < p.height; ++y) {
    for (std::uint32_t x = 0; x < p.width; ++x) pixels[y * p.width + x] = waterfall_pixel(p, x, y);
  }
  return pixels;
}

// What the panel's texture shows, read back from the fake shell's texels the same way.
std::vector<Colour> shown_by_texture(const test::FakeShell::Texture& t, std::uint32_t start) {
  const std::uint32_t width = t.height, height = t.width;
  std::vector<Colour> pixels(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      pixels[y * width + x] = t.pixels[((start + x) % width) * height + y];
    }
  }
  return pixels;
}

PictureInputs inputs_for(const WaterfallRing& ring, double centre, double hz_per_px) {
  const double hz_per_bin = 23.4375;
  return PictureInputs{.view_center_hz = centre,
                       .hz_per_px = hz_per_px,
                       .low_edge_hz = 7030000.0 - hz_per_bin * ring.waterfall_width / 2.0,
                       .hz_per_bin = hz_per_bin,
                       .noise_floor_db = -120.0f};
}

TEST(RingCopy, HoldsTheNewestRowsAndCopiesOnlyThoseThatArrived) {
  TestRing t(64, 40);
  RingCopy copy;
  EXPECT_FALSE(sync_ring_copy(copy, t.ring, 30));  // the copy has not the ring's geometry yet
  prepare_ring_copy(copy, 64, 40);
  t.push(12);
  ASSERT_TRUE(sync_ring_copy(copy, t.ring, 30));
  EXPECT_EQ(copy.held, 12u);
  for (std::uint64_t age = 0; age < 12; ++age) {
    EXPECT_TRUE(std::ranges::equal(ring_copy_row(copy, age), waterfall_row(t.ring, age)));
  }
  EXPECT_TRUE(ring_copy_row(copy, 12).empty());
  // A row already copied is not read again: a change made to it in the ring stays unseen.
  const std::uint64_t slot = (t.ring.waterfall_head + 40 - 1 - 5) % 40;
  t.ring.waterfall[slot * 64] = 255;
  t.push(3);
  ASSERT_TRUE(sync_ring_copy(copy, t.ring, 30));
  EXPECT_NE(ring_copy_row(copy, 8)[0], 255);
  EXPECT_EQ(copy.held, 15u);
  // The panel grows: the older rows it now needs are copied too, up to the ring's filled rows.
  t.push(30);
  ASSERT_TRUE(sync_ring_copy(copy, t.ring, 30));
  EXPECT_EQ(copy.held, 30u);  // as many as wanted
  ASSERT_TRUE(sync_ring_copy(copy, t.ring, 100));
  EXPECT_EQ(copy.held, 40u);  // all the ring keeps
  for (std::uint64_t age = 0; age < 40; ++age) {
    EXPECT_TRUE(std::ranges::equal(ring_copy_row(copy, age), waterfall_row(t.ring, age)));
  }
}

TEST(RingCopy, ARingResetEmptiesTheCopyAndANewWidthAsksForPreparation) {
  TestRing t(64, 40);
  RingCopy copy;
  prepare_ring_copy(copy, 64, 40);
  t.push(10);
  ASSERT_TRUE(sync_ring_copy(copy, t.ring, 30));
  const std::uint64_t resets = copy.resets;
  t.reset(64, 40);  // the same geometry, as a new start of the same source
  ASSERT_TRUE(sync_ring_copy(copy, t.ring, 30));
  EXPECT_EQ(copy.resets, resets + 1);
  EXPECT_EQ(copy.held, 0u);
  t.push(2);
  ASSERT_TRUE(sync_ring_copy(copy, t.ring, 30));
  EXPECT_EQ(copy.held, 2u);
  EXPECT_EQ(copy.resets, resets + 1);
  t.reset(128, 40);
  EXPECT_FALSE(sync_ring_copy(copy, t.ring, 30));
  prepare_ring_copy(copy, 128, 40);
  EXPECT_TRUE(sync_ring_copy(copy, t.ring, 30));
}

// Random steps of what a running program does between frames, each followed by the panel's
// update; after every step the picture, its texture and the strip equal a plain rebuild.
TEST(WaterfallPicture, EveryUpdateEqualsAPlainRebuildOfTheSameRing) {
  TestRing t(96, 48);
  RingCopy copy;
  WaterfallPicture picture;
  OverviewPicture overview;
  test::FakeShell shell;
  std::optional<TextureHandle> texture;
  std::optional<TextureHandle> strip_texture;
  std::mt19937 random(11);
  std::uint32_t width = 40, height = 50, strip_height = 30;
  double centre = 7030000.0, zoom = 15.0;
  float floor = -120.0f;
  int scrolled = 0;

  for (int step = 0; step < 400; ++step) {
    switch (random() % 12) {
      case 0:
        width = 20 + random() % 60;
        break;  // wider and narrower than the ring
      case 1:
        height = 10 + random() % 60;
        strip_height = 5 + random() % 50;
        break;
      case 2:
        centre += static_cast<double>(random() % 200) - 100.0;
        break;
      case 3:
        zoom = 1.0 + random() % 40;
        break;
      case 4:
        floor += 0.3f;
        break;  // the palette moves within a whole dB
      case 5:
        if (random() % 8 == 0) t.reset(random() % 2 ? 96 : 80, 48);
        break;
      case 6:
        t.push(40 + random() % 20);
        break;  // a long pause
      default:
        t.push(random() % 4);
        break;
    }
    prepare_ring_copy(copy, t.ring.waterfall_width, t.ring.waterfall_rows);
    ASSERT_TRUE(sync_ring_copy(copy, t.ring, std::max<std::uint64_t>(width, 512)));
    PictureInputs in = inputs_for(t.ring, centre, zoom);
    in.noise_floor_db = floor;
    const PictureChange change = update_waterfall_picture(picture, copy, width, height, in);
    if (!change.whole) ++scrolled;
    upload_waterfall(shell, texture, picture, change);

    const std::vector<Colour> expected = plain_waterfall(t.ring, width, height, in);
    ASSERT_EQ(shown(picture), expected) << "step " << step;
    ASSERT_EQ(shown_by_texture(shell.textures.at(texture->id), picture.start), expected)
        << "step " << step;

    const Palette palette = build_palette(0.0f, 0.5f, 1.0f, floor);
    build_overview(overview, copy, strip_height, palette);
    upload_overview(shell, strip_texture, overview);
    ASSERT_EQ(overview.pixels, plain_overview(t.ring, strip_height, palette)) << "step " << step;
  }
  EXPECT_GT(scrolled, 100);              // most steps only scrolled
  EXPECT_EQ(shell.textures.size(), 2u);  // each texture made once
}

TEST(WaterfallPicture, NewRowsUploadOnlyTheirColumnsAndAViewChangeTheWholePicture) {
  TestRing t(96, 48);
  t.push(5);
  RingCopy copy;
  prepare_ring_copy(copy, 96, 48);
  ASSERT_TRUE(sync_ring_copy(copy, t.ring, 600));
  WaterfallPicture picture;
  test::FakeShell shell;
  std::optional<TextureHandle> texture;
  PictureInputs in = inputs_for(t.ring, 7030000.0, 15.0);
  in.noise_floor_db = -150.0f;  // no byte of data then looks like a column without a row
  upload_waterfall(shell, texture, picture, update_waterfall_picture(picture, copy, 600, 40, in));
  ASSERT_TRUE(texture.has_value());
  const test::FakeShell::Texture& made = shell.textures.at(texture->id);
  EXPECT_EQ(made.name, "waterfall");
  EXPECT_TRUE(made.linear);
  EXPECT_EQ(made.width, 40u);    // one texel per pixel row
  EXPECT_EQ(made.height, 600u);  // one texture row per column
  // With 5 rows in the ring the five rightmost columns show data, the other 595 no row.
  const std::vector<Colour> pixels = shown(picture);
  for (std::uint32_t x = 0; x < 600; ++x) {
    EXPECT_EQ(pixels[20 * 600 + x] == NO_ROW_COLOUR, x < 595) << x;
  }

  t.push(2);
  ASSERT_TRUE(sync_ring_copy(copy, t.ring, 600));
  const PictureChange two = update_waterfall_picture(picture, copy, 600, 40, in);
  EXPECT_FALSE(two.whole);
  std::uint32_t rows = 0;
  for (const TextureRows& r : two.rows) rows += r.count;
  EXPECT_EQ(rows, 2u);
  upload_waterfall(shell, texture, picture, two);
  EXPECT_EQ(made.uploads, 1 + static_cast<int>(two.rows.size()));

  PictureInputs moved = in;
  moved.view_center_hz += 100.0;
  EXPECT_TRUE(update_waterfall_picture(picture, copy, 600, 40, moved).whole);
  // Nothing new: nothing to upload.
  const PictureChange none = update_waterfall_picture(picture, copy, 600, 40, moved);
  EXPECT_FALSE(none.whole);
  EXPECT_TRUE(none.rows.empty());
}

TEST(OverviewPicture, FewerThan512RowsFillOnlyTheRightmostColumnsFourRowsEach) {
  TestRing t(256, 2048);
  t.push(10);
  RingCopy copy;
  prepare_ring_copy(copy, 256, 2048);
  ASSERT_TRUE(sync_ring_copy(copy, t.ring, 600));
  OverviewPicture overview;
  build_overview(overview, copy, 100, build_palette(0.0f, 0.5f, 1.0f, -150.0f));
  // 10 rows: columns 127 and 126 hold four each, column 125 the last two.
  for (std::uint32_t c = 0; c < 128; ++c) {
    EXPECT_EQ(overview.pixels[50 * 128 + c] != NO_ROW_COLOUR, c >= 125) << c;
  }
  test::FakeShell shell;
  std::optional<TextureHandle> texture;
  upload_overview(shell, texture, overview);
  EXPECT_EQ(shell.textures.at(texture->id).name, "overview");
  EXPECT_EQ(shell.textures.at(texture->id).width, 128u);
  EXPECT_EQ(shell.textures.at(texture->id).height, 100u);
}

}  // namespace
}  // namespace koral
