// The number of frames the shell has drawn, for the tests that drive the window from outside
// and wait for the program's frames rather than for the clock. When the environment variable
// KORAL_FRAME_FILE names a file, the count is written there after every frame drawn; when it
// is unset, a frame costs one addition and no file is touched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace koral {

inline constexpr const char* FRAME_FILE_VARIABLE = "KORAL_FRAME_FILE";

class FrameReport {
 public:
  explicit FrameReport(std::optional<std::filesystem::path> file);
  static FrameReport from_environment();

  // The file then holds the new count in decimal and a line feed. It is replaced in one step,
  // so that a reader never sees a count half written; a write that fails is left for the next
  // frame to make good.
  void frame_drawn();
  std::uint64_t frames() const { return frames_; }

 private:
  std::optional<std::filesystem::path> file_;
  std::filesystem::path temporary_;
  std::uint64_t frames_ = 0;
};

}  // namespace koral
