// The window shell as a user meets it: a real window on an X server of the test's own, typed
// into with xdotool, closed as a window manager closes it. The application on it is the probe
// program next to this test, which prints what the shell hands it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/image/png.hpp"
#include "support/eventually.hpp"
#include "support/program_run.hpp"
#include "support/program_window.hpp"
#include "support/x11_tools.hpp"
#include "support/xvfb_server.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
using test::ExitStatus;
using test::ProgramRun;
using test::ProgramWindow;
using test::XvfbServer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The macro has to come from the build as a string literal that names the probe program.
constexpr const char* PROBE = KORAL_SHELL_PROBE;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The key presses the probe saw, without the frame they came in.
std::vector<std::string> key_lines(const std::string& out) {
  // Lines of other kinds are skipped, so the result holds just the presses, in the order the probe
  // printed them.
  std::vector<std::string> keys;
  for (const auto& line : lines_of(out)) {
    if (line.rfind("key ", 0) != 0) continue;
    // The 4 is the length of "key ". For "key Up ctrl=0 shift=0 repeat=0 frame=7" the search finds
    // " frame=" at 30, so 26 characters from index 4 are kept: "Up ctrl=0 shift=0 repeat=0". The
    // frame number depends on timing and would make exact comparisons impossible.
    keys.push_back(line.substr(4, line.find(" frame=") - 4));
  }
  return keys;
}

// The index of the first line that starts with `start`, or the line count.
std::size_t line_index(const std::vector<std::string>& lines, const std::string& start) {
  const auto it = std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  // A missing line gets the index lines.size(), which is later than that of each real line. "a
  // before b" therefore also holds when b never came, so a chain of such checks has to end by
  // comparing its last index with lines.size().
  return static_cast<std::size_t>(it - lines.begin());
}

std::size_t count_lines(const std::string& out, const std::string& start) {
  const auto lines = lines_of(out);
  return static_cast<std::size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const auto& l) { return l.rfind(start, 0) == 0; }));
}

std::size_t frame_count(const std::string& out) { return count_lines(out, "frame "); }

// Waits until the program has printed at least `n` lines starting with `start`.
bool wait_for_lines(ProgramRun& run, const std::string& start, std::size_t n) {
  test::eventually([&] { return count_lines(run.out(), start) >= n || !run.running(); });
  return count_lines(run.out(), start) >= n;
}

// The lines starting with `start` that come after the first one starting with `after`.
std::size_t lines_after(const std::string& out, const std::string& after,
                        const std::string& start) {
  const auto lines = lines_of(out);
  std::size_t n = 0;
  for (std::size_t i = line_index(lines, after); i < lines.size(); ++i) {
    if (lines[i].rfind(start, 0) == 0) ++n;
  }
  return n;
}

class WindowShellXvfb : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the bodies can take a working
  // display for granted.
  void SetUp() override { ASSERT_TRUE(server_.ready()) << server_.log(); }

  // Checks the start with EXPECT because the ASSERT macros return without a value and so work only
  // in void functions. A failed start is recorded and the test goes on with the object.
  std::unique_ptr<ProgramRun> start_probe(const std::vector<std::string>& args) {
    test::ProgramSurroundings surroundings;
    // Ties the probe to this fixture's server.
    surroundings.display = display();
    auto run = std::make_unique<ProgramRun>(PROBE, args, surroundings);
    EXPECT_TRUE(run->started());
    return run;
  }

  // The probe's window once its first frame is drawn.
  ProgramWindow window_of(ProgramRun& run, const std::string& title = "Shell probe") {
    const std::optional<ProgramWindow> window = ProgramWindow::find(run, display(), title);
    EXPECT_TRUE(window.has_value()) << run.report();
    return window.value_or(ProgramWindow(run, display(), 0));
  }

  // Closes the window as a window manager does and checks the program's ordered exit.
  void close_and_expect_clean_exit(const ProgramWindow& window) {
    ASSERT_TRUE(window.close_like_wm());
    const ExitStatus status = window.run().wait();
    EXPECT_TRUE(status.exited_with(0)) << status.describe() << "\n" << window.run().report();
  }

  const std::string& display() const { return server_.display(); }

  XvfbServer server_;
};

TEST_F(WindowShellXvfb, OpensWithItsTitleSizeAndNameAndClosesInOrderWhenTheManagerAsks) {
  auto run = start_probe({"--title", "Prova finestra", "--size", "700x450", "--repaint", "30"});
  const auto window = window_of(*run, "Prova finestra");
  const auto info = window.info();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->width, 700);
  EXPECT_EQ(info->height, 450);
  EXPECT_EQ(info->title, "Prova finestra");
  EXPECT_EQ(info->class_name, "KoralProbe");
  EXPECT_EQ(info->instance_name, "KoralProbe");
  EXPECT_TRUE(info->viewable);
  EXPECT_THAT(run->out(), HasSubstr("size=700x450"));
  // Nothing is pressed before the first frame.
  EXPECT_THAT(run->out(), HasSubstr("factory keys=0"));

  close_and_expect_clean_exit(window);
  const auto lines = lines_of(run->out());
  const auto exit_call = line_index(lines, "on_exit");
  const auto dropped = line_index(lines, "dropped");
  const auto returned = line_index(lines, "run_shell ok");
  ASSERT_LT(returned, lines.size()) << run->report();
  EXPECT_LT(exit_call, dropped);
  EXPECT_LT(dropped, returned);
  EXPECT_EQ(run->err(), "");
}

TEST_F(WindowShellXvfb, EveryPressReachesOneFrameWithTheModifiersOfItsMoment) {
  auto run = start_probe({"--repaint", "30"});
  const auto window = window_of(*run);
  // A press and its release at once, within one poll of events.
  ASSERT_TRUE(window.press_keys({"Up"}));
  // Ctrl down and up around the key within one poll: the held state is gone when the frame
  // runs, the press keeps it.
  ASSERT_TRUE(window.press_key_with("ctrl", "Up"));
  ASSERT_TRUE(window.press_key_with("ctrl", "Up"));
  // Several presses may come in one frame: each is handed on.
  ASSERT_TRUE(test::press_keys(
      display(), window.id(),
      {"Prior", "Next", "Home", "End", "Left", "Right", "Down", "f", "shift+f", "ctrl+f", "KP_Add",
       "KP_Subtract", "minus", "equal", "plus", "a", "Return"}));
  ASSERT_TRUE(run->settle());
  close_and_expect_clean_exit(window);
  EXPECT_THAT(key_lines(run->out()),
              ElementsAre("Up ctrl=0 shift=0 repeat=0", "Up ctrl=1 shift=0 repeat=0",
                          "Up ctrl=1 shift=0 repeat=0", "PageUp ctrl=0 shift=0 repeat=0",
                          "PageDown ctrl=0 shift=0 repeat=0", "Home ctrl=0 shift=0 repeat=0",
                          "End ctrl=0 shift=0 repeat=0", "Left ctrl=0 shift=0 repeat=0",
                          "Right ctrl=0 shift=0 repeat=0", "Down ctrl=0 shift=0 repeat=0",
                          "F ctrl=0 shift=0 repeat=0", "F ctrl=0 shift=1 repeat=0",
                          "F ctrl=1 shift=0 repeat=0", "Plus ctrl=0 shift=0 repeat=0",
                          "Minus ctrl=0 shift=0 repeat=0", "Minus ctrl=0 shift=0 repeat=0",
                          "Equals ctrl=0 shift=0 repeat=0",
                          // "+" is Shift and "=" on a US keyboard
                          "Equals ctrl=0 shift=1 repeat=0"))
      << run->report();
}

// The mouse lines the probe printed, in order.
std::vector<std::string> mouse_lines(const std::string& out) {
  std::vector<std::string> lines;
  for (const auto& line : lines_of(out)) {
    // Clicks and wheel lines go into one list, so that their order relative to each other is
    // checked too.
    if (line.rfind("click ", 0) == 0 || line.rfind("wheel ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

TEST_F(WindowShellXvfb, ClicksAndWheelNotchesReachTheToolkitAtTheirPlace) {
  auto run = start_probe({"--repaint", "30"});
  const auto window = window_of(*run);
  ASSERT_TRUE(window.click(100, 50));
  ASSERT_TRUE(window.click(600, 380, 3));
  ASSERT_TRUE(window.wheel(320, 200, 1));
  ASSERT_TRUE(window.wheel(320, 200, -1));
  close_and_expect_clean_exit(window);
  EXPECT_THAT(mouse_lines(run->out()),
              ElementsAre("click 0 at 100,50", "click 1 at 600,380", "wheel 1", "wheel -1"))
      << run->report();
}

TEST_F(WindowShellXvfb, AHeldKeyRepeats) {
  auto run = start_probe({"--repaint", "30"});
  const auto window = window_of(*run);
  // Held until the server's auto-repeat has come in.
  ASSERT_TRUE(window.key_down("Down"));
  EXPECT_TRUE(run->wait_for_output("repeat=1")) << run->report();
  ASSERT_TRUE(window.key_up("Down"));
  close_and_expect_clean_exit(window);
  const auto keys = key_lines(run->out());
  ASSERT_GE(keys.size(), 2u) << run->report();
  EXPECT_EQ(keys.front(), "Down ctrl=0 shift=0 repeat=0");
  EXPECT_TRUE(std::all_of(keys.begin() + 1, keys.end(), [](const std::string& k) {
    return k == "Down ctrl=0 shift=0 repeat=1";
  })) << run->report();
}

TEST_F(WindowShellXvfb, PlusAndMinusFollowAnItalianKeyboard) {
  const auto layout =
      test::run_program({"setxkbmap", "-display", display(), "it"}, {}, std::chrono::seconds(30));
  ASSERT_TRUE(layout.status.exited_with(0)) << layout.status.describe();
  auto run = start_probe({"--repaint", "30"});
  const auto window = window_of(*run);
  // "+" and "-" have keys of their own there, "ì" sits where a US keyboard has "=", and "*" is
  // Shift and "+".
  ASSERT_TRUE(window.press_keys({"plus", "minus", "igrave", "KP_Add", "asterisk"}));
  close_and_expect_clean_exit(window);
  EXPECT_THAT(key_lines(run->out()),
              ElementsAre("Plus ctrl=0 shift=0 repeat=0", "Minus ctrl=0 shift=0 repeat=0",
                          "Plus ctrl=0 shift=0 repeat=0", "Plus ctrl=0 shift=1 repeat=0"))
      << run->report();
}

TEST_F(WindowShellXvfb, FramesComeWithoutInputOnlyWhenTheApplicationAsks) {
  auto asking = start_probe({"--repaint", "40"});
  EXPECT_TRUE(asking->wait_for_output("frame 30 ")) << asking->report();

  // The other probe asks for nothing: once the events of its opening are handled it draws
  // nothing more (it stays still for a while), and a key gives it its next frame.
  auto waiting = start_probe({"--title", "Attesa"});
  const auto window = window_of(*waiting, "Attesa");
  std::uint64_t settled = 0;
  EXPECT_TRUE(test::eventually([&] {
    settled = waiting->frames();
    std::this_thread::sleep_for(1500ms);
    return waiting->frames() == settled;
  })) << waiting->report();
  EXPECT_EQ(frame_count(waiting->out()), settled) << waiting->report();
  ASSERT_TRUE(test::press_keys(display(), window.id(), {"Home"}));
  EXPECT_TRUE(waiting->wait_for_output("key Home")) << waiting->report();
  EXPECT_GT(waiting->frames(), settled);
  close_and_expect_clean_exit(window);
  close_and_expect_clean_exit(window_of(*asking));
}

// A window taken off the screen draws nothing, however often the application asks, and draws
// again once it is back; unless it is told to go on drawing.
TEST_F(WindowShellXvfb, NothingIsDrawnWhileTheWindowIsOffTheScreen) {
  for (const bool draw_while_hidden : {false, true}) {
    SCOPED_TRACE(draw_while_hidden ? "drawing while hidden" : "not drawing while hidden");
    std::vector<std::string> args{"--repaint", "30"};
    if (draw_while_hidden) args.push_back("--draw-while-hidden");
    auto run = start_probe(args);
    const auto window = window_of(*run);
    ASSERT_TRUE(run->wait_for_output("frame 3 ")) << run->report();
    const std::string id = std::to_string(window.id());
    ASSERT_TRUE(test::xdotool(display(), {"windowunmap", id}));
    if (draw_while_hidden) {
      const std::size_t frames = frame_count(run->out());
      EXPECT_TRUE(wait_for_lines(*run, "frame ", frames + 20)) << run->report();
      EXPECT_EQ(count_lines(run->out(), "hidden "), 0u);
    } else {
      ASSERT_TRUE(wait_for_lines(*run, "hidden ", 20)) << run->report();
      EXPECT_EQ(lines_after(run->out(), "hidden ", "frame "), 0u) << run->report();
    }
    ASSERT_TRUE(test::xdotool(display(), {"windowmap", "--sync", id}));
    const std::size_t frames = frame_count(run->out());
    EXPECT_TRUE(wait_for_lines(*run, "frame ", frames + 3)) << run->report();
    close_and_expect_clean_exit(window);
    // The frames reported to the tests are those drawn.
    EXPECT_EQ(run->frames(), frame_count(run->out()));
  }
}

TEST_F(WindowShellXvfb, TheCaptureIsTheDrawnWindowRowsFromTheTopDeliveredAtTheNextFrame) {
  test::TempDir folder;
  const auto file = folder / "capture.png";
  // As an unattended run opens it: no focus, below the other windows (here: no window manager).
  auto run = start_probe({"--repaint", "30", "--capture-frame", "5", "--capture-file",
                          file.string(), "--level", "bottom", "--no-focus"});
  const auto window = window_of(*run);
  ASSERT_TRUE(run->wait_for_output("capture written")) << run->report();

  const auto lines = lines_of(run->out());
  const auto captured = line_index(lines, "captured ");
  EXPECT_EQ(lines[captured], "captured 640x400 requested=5");
  EXPECT_LT(line_index(lines, "frame 5 "), captured);
  EXPECT_GT(line_index(lines, "frame 6 "), captured);
  EXPECT_THAT(run->out(), HasSubstr("texture made"));
  EXPECT_THAT(run->out(), HasSubstr("mismatched texture refused"));
  EXPECT_THAT(run->out(), HasSubstr("texture 4x2"));

  const auto bytes = read_whole_file(file);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  const auto image =
      decode_png(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  ASSERT_TRUE(image.ok()) << image.error();
  ASSERT_EQ(image->width, 640u);
  ASSERT_EQ(image->height, 400u);
  const auto screen = window.grab();
  ASSERT_TRUE(screen.has_value());

  struct Spot {
    std::uint32_t x, y;
    std::array<std::uint8_t, 4> rgba;
  };
  // The top-left quarter red on green, and the 4 × 2 texture over the bottom-right quarter
  // after its new size and the one texel replaced in place.
  const Spot spots[] = {
      {100, 100, {200, 30, 30, 255}},   {500, 100, {20, 140, 60, 255}},
      {100, 350, {20, 140, 60, 255}},   {360, 250, {255, 0, 0, 255}},
      {440, 250, {0, 255, 0, 255}},     {520, 250, {0, 0, 255, 255}},
      {600, 250, {255, 255, 255, 255}}, {360, 350, {255, 255, 255, 255}},
      {440, 350, {0, 0, 255, 255}},     {520, 350, {0, 255, 0, 255}},
      {600, 350, {255, 0, 255, 255}},
  };
  for (const Spot& s : spots) {
    EXPECT_EQ(test::pixel_at(image.value(), s.x, s.y), s.rgba)
        << "capture at " << s.x << "," << s.y;
    EXPECT_EQ(test::pixel_at(*screen, s.x, s.y), s.rgba) << "screen at " << s.x << "," << s.y;
  }
  close_and_expect_clean_exit(window);
}

TEST_F(WindowShellXvfb, TheCloseRequestEndsTheRunAfterItsFrame) {
  auto run = start_probe({"--repaint", "30", "--close-frame", "4"});
  const ExitStatus status = run->wait();
  EXPECT_TRUE(status.exited_with(0)) << status.describe() << "\n" << run->report();
  EXPECT_EQ(run->frames(), 4u);
  const auto lines = lines_of(run->out());
  EXPECT_EQ(line_index(lines, "frame 5 "), lines.size()) << run->report();
  EXPECT_LT(line_index(lines, "close requested"), line_index(lines, "on_exit frames=4"));
  EXPECT_LT(line_index(lines, "on_exit frames=4"), line_index(lines, "dropped"));
  EXPECT_LT(line_index(lines, "dropped"), line_index(lines, "run_shell ok"));
  EXPECT_LT(line_index(lines, "run_shell ok"), lines.size());
}

TEST_F(WindowShellXvfb, LevelChangesOnABareServerLeaveTheWindowWorking) {
  auto run = start_probe({"--repaint", "30", "--change-level", "bottom", "--close-frame", "8"});
  EXPECT_TRUE(run->wait().exited_with(0)) << run->report();
  EXPECT_THAT(run->out(), HasSubstr("level changed"));
  auto top = start_probe(
      {"--repaint", "30", "--level", "top", "--change-level", "normal", "--close-frame", "8"});
  EXPECT_TRUE(top->wait().exited_with(0)) << top->report();
}

// Polls until the window's states are `expected`; gives the last states seen.
std::vector<std::string> wait_for_states(const ProgramWindow& window,
                                         const std::vector<std::string>& expected) {
  std::vector<std::string> states;
  test::eventually([&] {
    states = test::window_states(window.display(), window.id());
    std::sort(states.begin(), states.end());
    return states == expected;
  });
  return states;
}

// Adds a window manager to the server, since the window states these tests read are the manager's
// answer to the level a window asks for.
class WindowShellWithManager : public WindowShellXvfb {
 protected:
  void SetUp() override {
    WindowShellXvfb::SetUp();
    ASSERT_TRUE(manager_.ready()) << manager_.log();
  }

  // As a member of the derived class it is built after server_ and destroyed before it, so the
  // manager never outlives the server it is connected to.
  test::WindowManager manager_{server_};
};

TEST_F(WindowShellWithManager, TheLevelsBecomeTheManagersStatesAtOpeningAndLater) {
  struct Case {
    const char* opening;
    const char* later;
    std::vector<std::string> at_opening;
    std::vector<std::string> after_change;
  };
  const Case cases[] = {
      {"bottom", "top", {"_NET_WM_STATE_BELOW"}, {"_NET_WM_STATE_ABOVE"}},
      {"normal", "bottom", {}, {"_NET_WM_STATE_BELOW"}},
      {"top", "normal", {"_NET_WM_STATE_ABOVE"}, {}},
      {"bottom", "normal", {"_NET_WM_STATE_BELOW"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.opening) + " then " + c.later);
    // The change comes late enough to see the opening state first.
    auto run = start_probe({"--repaint", "30", "--level", c.opening, "--change-level", c.later,
                            "--level-frame", "1000000"});
    const auto window = window_of(*run);
    EXPECT_EQ(wait_for_states(window, c.at_opening), c.at_opening);
    run.reset();
    auto changing = start_probe({"--repaint", "30", "--level", c.opening, "--change-level", c.later,
                                 "--level-frame", "10"});
    const auto changed = window_of(*changing);
    ASSERT_TRUE(changing->wait_for_output("level changed")) << changing->report();
    EXPECT_EQ(wait_for_states(changed, c.after_change), c.after_change);
    close_and_expect_clean_exit(changed);
  }
}

TEST_F(WindowShellWithManager, AMinimisedWindowDrawsNothingUntilItIsRestored) {
  auto run = start_probe({"--repaint", "30"});
  const auto window = window_of(*run);
  ASSERT_TRUE(run->wait_for_output("frame 3 ")) << run->report();
  const std::string id = std::to_string(window.id());
  ASSERT_TRUE(test::xdotool(display(), {"windowminimize", "--sync", id}));
  ASSERT_TRUE(wait_for_lines(*run, "hidden ", 20)) << run->report();
  EXPECT_EQ(lines_after(run->out(), "hidden ", "frame "), 0u) << run->report();
  ASSERT_TRUE(test::xdotool(display(), {"windowactivate", "--sync", id}));
  const std::size_t frames = frame_count(run->out());
  EXPECT_TRUE(wait_for_lines(*run, "frame ", frames + 3)) << run->report();
  close_and_expect_clean_exit(window);
}

// A window opened without focus, while another one has it: a window manager gives a new window
// the focus unless the window says it must not have it.
TEST_F(WindowShellWithManager, AWindowOpenedWithoutFocusLeavesItWhereItWas) {
  auto other = start_probe({"--repaint", "30", "--title", "Other"});
  const auto other_window = window_of(*other, "Other");
  ASSERT_TRUE(test::focus_window(display(), other_window.id()));
  ASSERT_EQ(test::focused_window(display()), other_window.id());

  auto quiet = start_probe({"--repaint", "30", "--no-focus"});
  const auto quiet_window = window_of(*quiet);
  // Many frames after the manager took the window in: its decision has long been made.
  ASSERT_TRUE(quiet->wait_for_output("frame 30 ")) << quiet->report();
  EXPECT_EQ(test::focused_window(display()), other_window.id());
  close_and_expect_clean_exit(quiet_window);
  close_and_expect_clean_exit(other_window);
}

TEST(WindowShell, WithoutADisplayTheRunFailsAtOnceWithTheShellsDescription) {
  ProgramRun run(PROBE, {}, test::ProgramSurroundings{});
  ASSERT_TRUE(run.started());
  const ExitStatus status = run.wait();
  EXPECT_TRUE(status.exited_with(1)) << status.describe() << "\n" << run.report();
  EXPECT_THAT(run.err(), StartsWith("Error: "));
  EXPECT_THAT(run.err(), HasSubstr("DISPLAY"));
  EXPECT_THAT(run.out(), Not(HasSubstr("factory")));
}

}  // namespace
}  // namespace koral
