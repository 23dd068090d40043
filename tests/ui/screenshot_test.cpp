/*
 * Checks the three parts of taking a screenshot: counting frames until the picture is worth
 * taking, handing the captured image over through a slot, and writing it as a PNG. The counting is
 * tried with made-up engine states, the other two with a small generated picture. Written files
 * are read back and decoded, so the check covers what is on the disk.
 */
#include "ui/screenshot.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "platform/image/png.hpp"
#include "support/temp_dir.hpp"

namespace koral {
namespace {

// Frames numbered from 1; the frame of the 120th counted frame asks for the capture.
std::uint32_t request_frame(const std::function<bool(std::uint32_t)>& engine_ready) {
  std::uint32_t counted = 0;
  // The bound ends the search if the count is never reached; the result is then 0, which no real
  // frame has.
  for (std::uint32_t frame = 1; frame < 10000; ++frame) {
    const bool ready = engine_ready(frame);
    // 901 rows and one decoder are the smallest values that count.
    if (screenshot_frame_counts(frame, ready ? 901 : 0, ready ? 1 : 0)) ++counted;
    if (counted >= SCREENSHOT_COUNTED_FRAMES) return frame;
  }
  return 0;
}

TEST(ScreenshotCounting, CountsFramesWithHistoryAndDecodersThenEveryFrameAfter2400) {
  // Frames 50 to 169 are the first 120 that count. In the next check the engine is never ready, so
  // counting begins at 2401 and ends at 2520.
  EXPECT_EQ(request_frame([](std::uint32_t f) { return f >= 50; }), 169u);
  EXPECT_EQ(request_frame([](std::uint32_t) { return false; }), 2520u);
  EXPECT_FALSE(screenshot_frame_counts(2400, 0, 0));
  EXPECT_TRUE(screenshot_frame_counts(2401, 0, 0));
  EXPECT_FALSE(screenshot_frame_counts(10, 900, 3));   // more than 900 rows are needed
  EXPECT_FALSE(screenshot_frame_counts(10, 2048, 0));  // and a decoder
}

// Red holds the pixel's index, and green and blue differ from each other, so misplaced pixels or
// exchanged channels would show. Alpha keeps the fill value of 255.
RgbaImage picture(std::uint32_t w, std::uint32_t h) {
  RgbaImage image{.width = w, .height = h, .pixels = std::vector<std::uint8_t>(w * h * 4, 255)};
  for (std::uint32_t i = 0; i < w * h; ++i) {
    image.pixels[i * 4] = static_cast<std::uint8_t>(i);
    image.pixels[i * 4 + 1] = 20;
    image.pixels[i * 4 + 2] = 200;
  }
  return image;
}

TEST(ScreenshotSlot, TheDeliveryPutsThePictureInTheSlotReplacingAnOlderOne) {
  const ImageSlot slot;
  const CaptureDelivery deliver = screenshot_request(slot);
  deliver(picture(2, 2));
  deliver(picture(3, 1));
  const std::optional<RgbaImage> held = slot.copy();
  ASSERT_TRUE(held.has_value());
  // The widths differ, so 3 can only come from the second delivery.
  EXPECT_EQ(held->width, 3u);
}

TEST(WriteScreenshot, WritesAPngIntoNewFoldersAndRefusesOtherNames) {
  test::TempDir dir;
  const RgbaImage image = picture(4, 3);
  // The first name needs two new folders; the second shows that the extension may be in capitals.
  for (const char* name : {"a/b/shot.png", "SHOT.PNG"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = dir / name;
    ASSERT_TRUE(write_screenshot(path, image).ok());
    const std::string bytes = test::read_file(path);
    const Result<RgbaImage> back = decode_png(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), image);
  }
  // No extension, another one, and one that merely begins with .png are all refused before
  // anything is created.
  for (const char* name : {"shot.txt", "shot", "shot.pngx"}) {
    SCOPED_TRACE(name);
    const Status refused = write_screenshot(dir / name, image);
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / name));
  }
  // SHOT.PNG was written above as a file, so it cannot serve as a folder; the failure must come
  // back as a Status.
  const Status unwritable = write_screenshot(dir / "SHOT.PNG" / "inside.png", image);
  EXPECT_FALSE(unwritable.ok());
}

}  // namespace
}  // namespace koral
