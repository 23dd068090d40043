// The program's frames without a window, for the tests that click the real program under an X
// server: an application whose engine starts no source, at the program window's size, clicked
// on the texts its frames drew. The layout depends only on the fonts, the size and the state,
// which the twin and the program share, so the twin's places are the program's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "support/gui/fake_shell.hpp"
#include "support/gui/screen.hpp"
#include "support/program_window.hpp"
#include "support/temp_dir.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"

namespace koral::test {

class Twin {
 public:
  static constexpr float WIDTH = 1360.0f;
  static constexpr float HEIGHT = 820.0f;

  Twin()
      : app_(make_app(shell_, AppOptions{.data_dir = dir_.path(),
                                         .open_source = [](const StartParams&)
                                             -> Result<OpenedSource> { return Failure{"-"}; }})) {
    frames(3);
  }

  // Where `text` was drawn in `window` (any window when empty); of several places the lowest,
  // so that a window's title does not stand for a button under it.
  TextOnScreen find(std::string_view text, std::string_view window) {
    std::vector<TextOnScreen> found = find_text(text, window);
    EXPECT_FALSE(found.empty()) << text;
    if (found.empty()) return {};
    return *std::max_element(found.begin(), found.end(),
                             [](const auto& a, const auto& b) { return a.y0 < b.y0; });
  }

  // The same, clicked in the twin too.
  TextOnScreen click(std::string_view text, std::string_view window) {
    const TextOnScreen at = find(text, window);
    click_at(gui_, shell_, at.cx(), at.cy(), [&] { update(*app_, shell_); });
    set_mouse(-100.0f, -100.0f, false);
    frames(2);
    return at;
  }

  // The same click in the twin and on the program's window, at the place the twin drew it; true
  // once the program's frames have taken it in.
  bool click_in_both(const ProgramWindow& program, std::string_view text,
                     std::string_view window) {
    const TextOnScreen at = click(text, window);
    return program.click(static_cast<int>(at.cx()), static_cast<int>(at.cy()));
  }

  // A click beside every window: an open menu closes.
  void click_beside() {
    click_at(gui_, shell_, -100.0f, -100.0f, [&] { update(*app_, shell_); });
    frames(2);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) gui_.frame(shell_, [&] { update(*app_, shell_); });
  }
  App& app() { return *app_; }

 private:
  TempDir dir_;
  HeadlessGui gui_{WIDTH, HEIGHT};
  FakeShell shell_;
  std::unique_ptr<App> app_;
};

}  // namespace koral::test
