// The program under a real X server: its window, its keys, closing it as a window manager does,
// screenshot mode, and a machine without a display.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/settings.hpp"
#include "platform/image/png.hpp"
#include "support/eventually.hpp"
#include "support/gui/status_on_screen.hpp"
#include "support/program_run.hpp"
#include "support/program_window.hpp"
#include "support/pulse_server.hpp"
#include "support/temp_dir.hpp"
#include "support/x11_tools.hpp"
#include "support/xvfb_server.hpp"
#include "ui/status_bar.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* PROGRAM = KORALDEMIN_PROGRAM;

// Each test gets its own X server and its own sound server with one null sink. Both are members,
// so they outlive the run, which a test keeps in a local variable and which is destroyed first.
class ProgramTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a server that did not come up shows
  // with its own log and not as a fault of the program.
  void SetUp() override {
    ASSERT_TRUE(xvfb.ready()) << xvfb.log();
    ASSERT_TRUE(pulse.ready()) << pulse.log();
  }

  // APPDATA is taken out of the program's environment because it would win over HOME, and the
  // files would then land outside the folder that data_folder() names. The check on started() is
  // an EXPECT since gtest's fatal assertions need a function returning void.
  std::unique_ptr<test::ProgramRun> start(const std::vector<std::string>& args = {}) {
    test::ProgramSurroundings around;
    around.display = xvfb.display();
    around.pulse = &pulse;
    around.env_unset = {"APPDATA"};
    auto run = std::make_unique<test::ProgramRun>(PROGRAM, args, around);
    EXPECT_TRUE(run->started());
    return run;
  }

  static fs::path data_folder(const test::ProgramRun& run) {
    return run.home() / ".config" / "KORALDEMIN";
  }

  test::XvfbServer xvfb;
  test::PulseServer pulse{{test::NullSink{.name = "out", .description = "Uscita"}}};
};

TEST_F(ProgramTest, KeysTuneAndZoomAndClosingSavesTheSettings) {
  const std::unique_ptr<test::ProgramRun> run = start();
  const auto window = test::ProgramWindow::find(*run, xvfb.display(), "KORALDEMIN");
  ASSERT_TRUE(window.has_value()) << run->report();
  const std::optional<test::WindowInfo> info = window->info();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->width, 1360);
  EXPECT_EQ(info->height, 820);
  EXPECT_EQ(info->class_name, "KORALDEMIN");
  // The engine has published once (the status says it receives), so that the call list is
  // written at exit.
  ASSERT_TRUE(test::eventually([&] {
    const std::optional<RgbaImage> shot = window->grab();
    return shot && test::status_drawn_in(*shot, status_colours(true).receiving);
  })) << run->report();

  // From the defaults, Prior moves rx_hz from 7024180 to 7025180, the two ctrl+Up presses widen
  // the filter from 300 to 376.32, and plus takes hz_per_px from 15 to 10.
  ASSERT_TRUE(window->press_keys({"Prior"}));
  ASSERT_TRUE(window->press_key_with("ctrl", "Up"));
  ASSERT_TRUE(window->press_key_with("ctrl", "Up"));
  ASSERT_TRUE(window->press_keys({"plus"}));
  ASSERT_TRUE(window->close_like_wm());
  // The settings are written on the way out, so the file may be read only once the process has
  // ended.
  const test::ExitStatus status = run->wait();
  ASSERT_TRUE(status.exited_with(0)) << status.describe() << run->report();

  const Settings defaults = default_settings(data_folder(*run));
  const Settings saved = load_settings(data_folder(*run));
  EXPECT_TRUE(fs::is_regular_file(data_folder(*run) / "settings.json"));
  EXPECT_EQ(saved.rx_hz, defaults.rx_hz + 1000.0);
  // Compared exactly, so the float product repeats the two steps, 300 to 336 to 376.32; one
  // multiplication by 1.2544 could round to another float.
  EXPECT_EQ(saved.filter_bw, defaults.filter_bw * 1.12f * 1.12f);
  EXPECT_DOUBLE_EQ(saved.hz_per_px, defaults.hz_per_px * 2.0 / 3.0);
  // The call list is written at exit too, after the engine's first publication.
  EXPECT_TRUE(fs::is_regular_file(data_folder(*run) / "callsigns.json"));
}

TEST_F(ProgramTest, ScreenshotModeWritesAPictureOfTheWindowAndTouchesNothingElse) {
  const test::TempDir out;
  const fs::path shot = out / "shots" / "new" / "shot.png";  // a folder that does not exist yet
  const std::unique_ptr<test::ProgramRun> run = start({"--screenshot", shot.string()});
  const test::ExitStatus status = run->wait(test::RUN_LIMIT);
  ASSERT_TRUE(status.exited_with(0)) << status.describe() << run->report();
  const std::string bytes = test::read_file(shot);
  const Result<RgbaImage> image = decode_png(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(image.ok()) << run->report();
  EXPECT_EQ(image->width, 1360u);
  EXPECT_EQ(image->height, 820u);
  // A normal run leaves both of these files behind when it ends; their absence shows that this
  // mode skips the saving.
  EXPECT_FALSE(fs::exists(data_folder(*run) / "settings.json"));
  EXPECT_FALSE(fs::exists(data_folder(*run) / "callsigns.json"));
}

// Under a desktop's window manager, while the user works in another window: the unattended run
// must not take the keyboard from it, from its first frame to its end.
TEST_F(ProgramTest, ScreenshotModeUnderAWindowManagerLeavesTheFocusWhereItWas) {
  test::WindowManager manager(xvfb);
  ASSERT_TRUE(manager.ready()) << manager.log();
  const test::PlainWindow other(xvfb.display(), "Altro lavoro");
  const std::optional<test::XWindowId> other_window =
      test::find_window(xvfb.display(), "Altro lavoro");
  ASSERT_TRUE(other_window.has_value());
  ASSERT_TRUE(test::focus_window(xvfb.display(), *other_window));
  // The starting point has to be certain: if the other window did not hold the focus yet, the loop
  // below would blame the program for it.
  ASSERT_EQ(test::focused_window(xvfb.display()), other_window);

  const test::TempDir out;
  const std::unique_ptr<test::ProgramRun> run = start({"--screenshot", (out / "s.png").string()});
  const std::optional<test::XWindowId> window = test::find_window(xvfb.display(), "KORALDEMIN");
  ASSERT_TRUE(window.has_value()) << run->report();
  // The focus is sampled every 20 ms for as long as the process lives. An empty answer also counts
  // as a change, since other_window holds a value, and is printed as 0; the break keeps one change
  // from being reported at each sample.
  while (run->running()) {
    const std::optional<test::XWindowId> focused = test::focused_window(xvfb.display());
    if (focused != other_window) {
      ADD_FAILURE() << "the focus went to " << focused.value_or(0) << ", the program's window is "
                    << *window;
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  const test::ExitStatus status = run->wait(test::RUN_LIMIT);
  EXPECT_TRUE(status.exited_with(0)) << status.describe() << run->report();
  EXPECT_TRUE(fs::is_regular_file(out / "s.png"));
}

TEST_F(ProgramTest, AScreenshotThatCannotBeWrittenEndsWithStatusOne) {
  const test::TempDir out;
  // The folder exists, as it does for s.png in the test above; what differs is the extension .txt.
  const std::unique_ptr<test::ProgramRun> run = start({"--screenshot", (out / "x.txt").string()});
  const test::ExitStatus status = run->wait(test::RUN_LIMIT);
  EXPECT_TRUE(status.exited_with(1)) << status.describe() << run->report();
  EXPECT_TRUE(run->err().starts_with("screenshot: ")) << run->report();
  EXPECT_EQ(run->err().find("Error"), std::string::npos);  // no second message
  EXPECT_FALSE(fs::exists(out / "x.txt"));
}

// No fixture here, because its start() hands the program a display.
TEST(ProgramWithoutDisplay, SaysWhyAndEndsWithStatusOne) {
  test::ProgramSurroundings around;  // no DISPLAY
  test::ProgramRun run(PROGRAM, {}, around);
  ASSERT_TRUE(run.started());
  const test::ExitStatus status = run.wait();
  EXPECT_TRUE(status.exited_with(1)) << status.describe() << run.report();
  EXPECT_TRUE(run.err().starts_with("Error: ")) << run.report();
}

}  // namespace
}  // namespace koral
