// The window of a program that a ProgramRun started, driven as a user drives it. Every input is
// followed by the program's frames that take it in (ProgramRun::settle), so that the next input,
// or what the test looks at next, finds its effect however slow the machine is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/shell/window_shell.hpp"
#include "support/program_run.hpp"
#include "support/x11_tools.hpp"

namespace koral::test {

class ProgramWindow {
 public:
  ProgramWindow(ProgramRun& run, std::string display, XWindowId id)
      : run_(&run), display_(std::move(display)), id_(id) {}

  // The shown window of that title, once the program has drawn its first frame; nothing when
  // either does not come.
  static std::optional<ProgramWindow> find(ProgramRun& run, const std::string& display,
                                           const std::string& title);

  XWindowId id() const { return id_; }
  const std::string& display() const { return display_; }
  ProgramRun& run() const { return *run_; }

  bool click(int x, int y, int button = 1) const;
  bool wheel(int x, int y, int notches) const;
  bool move_mouse(int x, int y) const;
  bool move_mouse_away() const;
  // Each key in frames of its own: the program counts a key once in a frame, however often it
  // was pressed there.
  bool press_keys(const std::vector<std::string>& keys) const;
  bool press_key_with(const std::string& modifier, const std::string& key) const;
  // A key held down until key_up, so that the inputs between come with it held.
  bool key_down(const std::string& key) const;
  bool key_up(const std::string& key) const;
  bool type_text(const std::string& text) const;
  // As a window manager's close button; the program then ends, so no frame is waited for.
  bool close_like_wm() const;

  std::optional<RgbaImage> grab() const;
  std::optional<WindowInfo> info() const;

 private:
  bool settled(bool sent) const { return sent && run_->settle(); }

  ProgramRun* run_;
  std::string display_;
  XWindowId id_;
};

}  // namespace koral::test
