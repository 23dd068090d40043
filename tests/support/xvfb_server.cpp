/*
 * Starts an X server and a window manager as child processes and decides when each can be used.
 * The server's constructor hands the child the writing end of a pipe and reads the display number
 * from the other end, and ready_ stays false unless that number arrives. The window manager is
 * started with the server's display text, which is empty until the server is ready, so the server
 * has to be ready first.
 */
#include "support/xvfb_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "support/x11_tools.hpp"

namespace koral::test {

namespace {

// The line the server writes to the display descriptor once it takes connections.
std::string read_display_number(int fd, ChildProcess& server, std::chrono::seconds limit) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // Waiting in slices of 50 ms keeps the loop able to notice the time limit and a server that
    // has ended.
    const int ready = ::poll(&p, 1, 50);
    if (ready > 0) {
      char buffer[32];
      const ssize_t n = ::read(fd, buffer, sizeof(buffer));
      // Zero means the end of the pipe. It can come because the constructor closes its own writing
      // end before it reads.
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      // The number may arrive in pieces, so the text is gathered up to the newline: "9" and then
      // "9\n" give "99".
      if (text.find('\n') != std::string::npos) return text.substr(0, text.find('\n'));
    } else if (!server.running()) {
      break;
    }
  }
  return {};
}

}  // namespace

XvfbServer::XvfbServer(const std::string& screen) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  // The child's copy of the writing end gets a number of its own, which the server is told.
  const int child_fd = fds[1] == 3 ? 4 : 3;
  SpawnOptions options;
  options.argv = {"Xvfb",       "-displayfd", std::to_string(child_fd),
                  "-screen",    "0",          screen,
                  "-nolisten",  "tcp",        "-noreset",
                  "+extension", "GLX"};
  options.stdout_file = folder_ / "xvfb.log";
  options.pass_fds = {{fds[1], child_fd}};
  server_ = ChildProcess::spawn(options);
  ::close(fds[1]);
  if (server_.started()) {
    const std::string number = read_display_number(fds[0], server_, std::chrono::seconds(30));
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
      display_ = ":" + number;
      ready_ = true;
    }
  }
  ::close(fds[0]);
  if (!ready_) {
    std::ofstream(folder_ / "xvfb.log", std::ios::app)
        << "\n[test] Xvfb did not report a display number\n";
  }
}

XvfbServer::~XvfbServer() { server_.stop(); }

std::string XvfbServer::log() const { return read_file(folder_ / "xvfb.log"); }

WindowManager::WindowManager(const XvfbServer& server) {
  const std::string home = folder_.path().string();
  manager_ = ChildProcess::spawn(
      {"openbox", "--sm-disable"},
      {"DISPLAY=" + server.display(), "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
       "XDG_CACHE_HOME=" + home + "/cache"},
      folder_ / "openbox.log");
  ready_ = wait_for_window_manager(server.display(), [&] { return manager_.running(); });
}

WindowManager::~WindowManager() { manager_.stop(); }

std::string WindowManager::log() const { return read_file(folder_ / "openbox.log"); }

}  // namespace koral::test
