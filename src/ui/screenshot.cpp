/*
 * Takes one picture of the window in an unattended run and ends the run. screenshot_step counts
 * suitable frames, requests a single capture, and looks in the shared slot each frame until the
 * delivery has put a picture there. It then writes the PNG file and asks the shell to close.
 */
#include "ui/screenshot.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/atomic_file.hpp"
#include "platform/file_system.hpp"
#include "platform/image/png.hpp"
#include "platform/path_text.hpp"
#include "ui/app.hpp"

namespace koral {

bool screenshot_frame_counts(std::uint32_t frames, std::uint64_t waterfall_filled,
                             std::size_t decoders) {
  // The first test keeps the run from waiting forever on a silent band: from frame 2401 on all
  // frames count, so the capture is requested at frame 2520 at the latest.
  return frames > SCREENSHOT_FRAMES_BEFORE_COUNTING_ALL ||
         (waterfall_filled > SCREENSHOT_MIN_ROWS && decoders > 0);
}

void store_screenshot(const ImageSlot& slot, RgbaImage image) {
  std::optional<RgbaImage> old;  // a picture already there is dropped outside the lock
  slot.with([&](std::optional<RgbaImage>& held) {
    old.swap(held);
    held.emplace(std::move(image));
  });
}

CaptureDelivery screenshot_request(const ImageSlot& slot) {
  return [slot](RgbaImage image) { store_screenshot(slot, std::move(image)); };
}

namespace {

bool has_png_extension(const std::filesystem::path& path) {
  const std::string ext = path_to_utf8(path.extension());
  if (ext.size() != 4 || ext[0] != '.') return false;
  const std::string_view png = "png";
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = ext[i + 1];
    // Setting this bit turns an ASCII capital into its small letter, 'P' (0x50) into 'p' (0x70),
    // so ".PNG" passes too.
    if ((c | 0x20) != png[i]) return false;
  }
  return true;
}

}  // namespace

Status write_screenshot(const std::filesystem::path& path, const RgbaImage& image) {
  // The codec writes whatever it is given; the name must promise a PNG file.
  if (!has_png_extension(path)) {
    return Failure{"il nome deve finire in .png: " + path_to_utf8(path)};
  }
  if (path.has_parent_path()) (void)make_folders(path.parent_path());
  Result<std::vector<std::uint8_t>> png = encode_png(image);
  if (!png) return Failure{png.error()};
  const std::vector<std::uint8_t>& bytes = png.value();
  return write_file_atomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void screenshot_step(App& app, ShellContext& shell, const FrameInputs& frame) {
  ScreenshotState& shot = *app.screenshot;
  ++shot.frames;
  if (screenshot_frame_counts(shot.frames, frame.ring_filled, frame.decoders.size())) {
    ++shot.counted_frames;
  }
  if (shot.counted_frames >= SCREENSHOT_COUNTED_FRAMES && !shot.requested) {
    shot.requested = true;
    shell.request_capture(screenshot_request(shot.image_slot));
  }
  std::optional<RgbaImage> image;
  // The picture is moved out under the lock, while the slow encoding and writing happen after it
  // is released.
  shot.image_slot.with([&](std::optional<RgbaImage>& held) { image.swap(held); });
  if (!image) return;
  const Status written = write_screenshot(shot.path, *image);
  if (!written) std::fprintf(stderr, "screenshot: %s\n", written.error().c_str());
  // A failed write also closes the window; the result stays here for whoever reads the state
  // afterwards.
  shot.written = written.ok();
  shell.request_close();
}

}  // namespace koral
