// User interface: screenshot mode. The unattended run counts its frames, asks the shell for one
// capture of the window once the waterfall and the decoders have come up, writes the picture as
// a PNG file and closes the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/result.hpp"
#include "platform/shared.hpp"
#include "platform/shell/window_shell.hpp"

namespace koral {

struct FrameInputs;  // ui/frame_inputs.hpp

// Holds at most one captured picture, between the shell's delivery and the frame.
using ImageSlot = Shared<std::optional<RgbaImage>>;

struct ScreenshotState {
  std::filesystem::path path;
  ImageSlot image_slot{};
  std::uint32_t frames = 0;
  std::uint32_t counted_frames = 0;
  bool requested = false;
  std::optional<bool> written{};  // once the picture was handled: whether the file was written
};

inline constexpr std::uint32_t SCREENSHOT_FRAMES_BEFORE_COUNTING_ALL = 2400;
inline constexpr std::uint32_t SCREENSHOT_COUNTED_FRAMES = 120;
inline constexpr std::uint64_t SCREENSHOT_MIN_ROWS = 900;

// Whether frame number `frames` (1 for the first) counts towards the capture.
bool screenshot_frame_counts(std::uint32_t frames, std::uint64_t waterfall_filled,
                             std::size_t decoders);

// Puts the picture into the slot, replacing one already there.
void store_screenshot(const ImageSlot& slot, RgbaImage image);

// The capture's delivery routine, holding its own handle on the slot.
CaptureDelivery screenshot_request(const ImageSlot& slot);

// Writes the picture as a PNG file, creating the missing folders; refuses a path whose
// extension is not png (any case). The failure says why, with the system's words.
Status write_screenshot(const std::filesystem::path& path, const RgbaImage& image);

struct App;
// The screenshot step of a frame: count, request once, write what was delivered, close.
void screenshot_step(App& app, ShellContext& shell, const FrameInputs& frame);

}  // namespace koral
