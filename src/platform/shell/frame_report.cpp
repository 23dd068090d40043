/*
 * Keeps the count in memory and publishes it through a second file renamed over the first, so
 * frames are counted even when writing fails.
 */
#include "platform/shell/frame_report.hpp"

#include <fstream>
#include <string>
#include <system_error>
#include <utility>

#include "platform/env.hpp"

namespace koral {

FrameReport::FrameReport(std::optional<std::filesystem::path> file) : file_(std::move(file)) {
  if (file_) {
    temporary_ = *file_;
    temporary_ += ".new";
  }
}

FrameReport FrameReport::from_environment() {
  std::optional<std::filesystem::path> file = env_path(FRAME_FILE_VARIABLE);
  if (file && file->empty()) file.reset();
  return FrameReport(std::move(file));
}

void FrameReport::frame_drawn() {
  ++frames_;
  if (!file_) return;
  {
    std::ofstream out(temporary_, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << frames_ << '\n';
    if (!out.flush()) return;
  }
  // The stream is closed by now, and ec takes a failed rename that would otherwise throw.
  std::error_code ec;
  std::filesystem::rename(temporary_, *file_, ec);
}

}  // namespace koral
