// An X server of the test's own (Xvfb, with Mesa's software OpenGL through GLX), for the tests
// of the real window. It runs on a free display number, keeps its log in a temporary folder and
// is stopped when dropped; nothing is set in the test process's environment: the display text
// goes to whatever the test starts.
#pragma once

#include <string>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace koral::test {

class XvfbServer {
 public:
  // A screen larger than the windows under test, so that the pointer reaches all of them.
  explicit XvfbServer(const std::string& screen = "1600x1000x24");
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // False when the server did not come up; log() then tells why.
  bool ready() const { return ready_; }
  std::string log() const;
  // The DISPLAY text, ":N".
  const std::string& display() const { return display_; }
  const TempDir& folder() const { return folder_; }

 private:
  TempDir folder_;
  ChildProcess server_;
  std::string display_;
  bool ready_ = false;
};

// A window manager (Openbox) on a test server, for what only a desktop does: stacking levels and
// the states it keeps on its windows. Its settings stay in a folder of its own.
class WindowManager {
 public:
  explicit WindowManager(const XvfbServer& server);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // True once the manager handles what it is asked, the windows mapped from now on included.
  bool ready() const { return ready_; }
  std::string log() const;

 private:
  TempDir folder_;
  ChildProcess manager_;
  bool ready_ = false;
};

}  // namespace koral::test
