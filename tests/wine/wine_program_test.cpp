// The Windows program as a user meets it, run under Wine on an X server of the test's own: the
// folder that scripts/build-windows.sh lays out, copied to a folder whose name the ANSI code page
// cannot write, started in a fresh Wine prefix; its screenshot beside the Linux program's, its
// keys and its close, and a machine without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.hpp"
#include "platform/image/png.hpp"
#include "platform/path_text.hpp"
#include "support/child_process.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"
#include "support/unicode_paths.hpp"
#include "support/x11_tools.hpp"
#include "support/xvfb_server.hpp"
#include "wine_prefix.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* WINE = KORAL_WINE;
constexpr const char* LINUX_PROGRAM = KORALDEMIN_PROGRAM;

// The Windows folder's program, when the run names one.
std::optional<fs::path> windows_program() {
  const char* named = std::getenv("KORAL_WINDOWS_PROGRAM");
  if (named == nullptr || *named == '\0') return std::nullopt;
  return fs::path(named);
}

// A Unix path as the program under Wine names it: on the drive Z:, which is the root folder.
std::string windows_path(const fs::path& path) {
  std::string text = "Z:" + fs::absolute(path).string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

Result<RgbaImage> read_png(const fs::path& file) {
  const std::string bytes = test::read_file(file);
  return decode_png(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

class WineProgram : public testing::Test {
 protected:
  void SetUp() override {
    const std::optional<fs::path> program = windows_program();
    if (!program) {
      GTEST_SKIP() << "KORAL_WINDOWS_PROGRAM names no koraldemin.exe (scripts/build-windows.sh "
                      "--test runs these tests with the program it built)";
    }
    if (std::string(WINE).empty() || !fs::exists(WINE)) GTEST_SKIP() << "Wine is not installed";
    ASSERT_TRUE(fs::is_regular_file(*program)) << *program;
    // The whole folder, as a user copies it, under a name beyond the ANSI code page.
    folder = temp / "Programmi \xc3\xa8 \xce\xa9" / "KORALDEMIN";
    fs::create_directories(folder.parent_path());
    fs::copy(program->parent_path(), folder, fs::copy_options::recursive);
    ASSERT_TRUE(xvfb.ready()) << xvfb.log();
    // Its desktop is started on the test's display: the windows of all its programs need it.
    wine_prefix = std::make_unique<test::FreshWinePrefix>(WINE, temp.path(), xvfb.display());
    ASSERT_TRUE(wine_prefix->ready()) << wine_prefix->log();
  }

  std::unique_ptr<test::ProgramRun> start(const std::string& display,
                                          const std::vector<std::string>& args = {}) {
    test::ProgramSurroundings around;
    around.display = display;
    around.env_set = wine_prefix->env();
    std::vector<std::string> wine_args = {windows_path(folder / "koraldemin.exe")};
    wine_args.insert(wine_args.end(), args.begin(), args.end());
    auto run = std::make_unique<test::ProgramRun>(WINE, wine_args, around);
    EXPECT_TRUE(run->started());
    return run;
  }

  // %APPDATA%\KORALDEMIN of the prefix's user.
  fs::path data_folder() const {
    for (const auto& user : fs::directory_iterator(wine_prefix->path() / "drive_c" / "users")) {
      const fs::path roaming = user.path() / "AppData" / "Roaming";
      if (user.path().filename() != "Public" && fs::is_directory(roaming)) {
        return roaming / "KORALDEMIN";
      }
    }
    return {};
  }

  test::TempDir temp;
  test::XvfbServer xvfb;
  fs::path folder;
  std::unique_ptr<test::FreshWinePrefix> wine_prefix;
};

// The picture's mean colour over blocks of 40 x 40 pixels.
std::vector<std::array<double, 3>> block_means(const RgbaImage& image) {
  std::vector<std::array<double, 3>> means;
  for (std::uint32_t by = 0; by + 40 <= image.height; by += 40) {
    for (std::uint32_t bx = 0; bx + 40 <= image.width; bx += 40) {
      std::array<double, 3> sum{};
      for (std::uint32_t y = by; y < by + 40; ++y) {
        for (std::uint32_t x = bx; x < bx + 40; ++x) {
          const auto p = test::pixel_at(image, x, y);
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
      }
      for (double& v : sum) v /= 1600.0;
      means.push_back(sum);
    }
  }
  return means;
}

TEST_F(WineProgram, TheScreenshotShowsTheSameWindowAsTheLinuxProgram) {
  const fs::path shot = temp / "shots" / "windows.png";
  const std::unique_ptr<test::ProgramRun> run =
      start(xvfb.display(), {"--screenshot", windows_path(shot)});
  const test::ExitStatus status = run->wait(120s);
  ASSERT_TRUE(status.exited_with(0)) << status.describe() << run->report();
  const Result<RgbaImage> windows = read_png(shot);
  ASSERT_TRUE(windows.ok()) << run->report();
  EXPECT_EQ(windows->width, 1360u);
  EXPECT_EQ(windows->height, 820u);
  // Screenshot mode reads and writes nothing of the data folder.
  EXPECT_FALSE(fs::exists(data_folder()));

  const fs::path linux_shot = temp / "shots" / "linux.png";
  test::ProgramSurroundings around;
  around.display = xvfb.display();
  test::ProgramRun linux_run(LINUX_PROGRAM, {"--screenshot", linux_shot.string()}, around);
  ASSERT_TRUE(linux_run.wait(60s).exited_with(0)) << linux_run.report();
  const Result<RgbaImage> linux_image = read_png(linux_shot);
  ASSERT_TRUE(linux_image.ok());
  ASSERT_EQ(std::pair(linux_image->width, linux_image->height),
            std::pair(windows->width, windows->height));

  // The same areas in the same colours: the panels' backgrounds, the waterfall's palette and
  // the labels lie where the Linux program draws them. Keyed signals and noise differ in their
  // details from run to run, so blocks are compared by their mean colour.
  const auto a = block_means(windows.value());
  const auto b = block_means(linux_image.value());
  std::size_t alike = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    double difference = 0.0;
    for (int c = 0; c < 3; ++c) difference = std::max(difference, std::abs(a[i][c] - b[i][c]));
    if (difference <= 24.0) ++alike;
  }
  EXPECT_GE(alike * 100, a.size() * 95) << alike << " of " << a.size() << " blocks alike";
  // Beyond the means: the text of both pictures is drawn in the same font, so the rows of the
  // menu bar and the status bar hold the same pixels.
  std::size_t same_text_pixels = 0, text_pixels = 0;
  for (std::uint32_t y : {10u, 802u}) {
    for (std::uint32_t x = 0; x < windows->width; ++x) {
      const auto p = test::pixel_at(windows.value(), x, y);
      const auto q = test::pixel_at(linux_image.value(), x, y);
      if (q[0] + q[1] + q[2] > 300) {
        ++text_pixels;
        if (p == q) ++same_text_pixels;
      }
    }
  }
  EXPECT_GE(same_text_pixels * 10, text_pixels * 8) << same_text_pixels << " of " << text_pixels;
}

TEST_F(WineProgram, KeysTuneAndZoomAndAWindowManagersCloseSavesTheSettings) {
  const std::unique_ptr<test::ProgramRun> run = start(xvfb.display());
  const std::optional<test::XWindowId> window =
      test::find_window(xvfb.display(), "KORALDEMIN", 120s);
  ASSERT_TRUE(window.has_value()) << run->report();
  const std::optional<test::WindowInfo> info = test::window_info(xvfb.display(), *window);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(std::pair(info->width, info->height), std::pair(1360, 820));

  ASSERT_TRUE(test::press_keys(xvfb.display(), *window, {"Prior"}));
  ASSERT_TRUE(test::press_key_with(xvfb.display(), *window, "ctrl", "Up"));
  ASSERT_TRUE(test::press_key_with(xvfb.display(), *window, "ctrl", "Up"));
  ASSERT_TRUE(test::press_keys(xvfb.display(), *window, {"plus"}));
  std::this_thread::sleep_for(500ms);  // the last key's frame
  ASSERT_TRUE(test::close_window_like_wm(xvfb.display(), *window));
  const test::ExitStatus status = run->wait(120s);
  ASSERT_TRUE(status.exited_with(0)) << status.describe() << run->report();

  const fs::path data = data_folder();
  ASSERT_TRUE(fs::is_regular_file(data / "settings.json")) << data;
  const Settings defaults = default_settings(data);
  const Settings saved = load_settings(data);
  EXPECT_EQ(saved.rx_hz, defaults.rx_hz + 1000.0);
  EXPECT_EQ(saved.filter_bw, defaults.filter_bw * 1.12f * 1.12f);
  EXPECT_DOUBLE_EQ(saved.hz_per_px, defaults.hz_per_px * 2.0 / 3.0);
  EXPECT_TRUE(fs::is_regular_file(data / "callsigns.json"));
}

TEST_F(WineProgram, AlwaysOnTopKeepsTheWindowAboveTheOthersUnderAWindowManager) {
  test::WindowManager manager(xvfb);
  ASSERT_TRUE(manager.ready()) << manager.log();
  const fs::path data = data_folder();
  ASSERT_FALSE(data.empty());
  Settings settings = default_settings(data);
  settings.always_on_top = true;
  save_settings(settings, data);
  const std::unique_ptr<test::ProgramRun> run = start(xvfb.display());
  const std::optional<test::XWindowId> window =
      test::find_window(xvfb.display(), "KORALDEMIN", 120s);
  ASSERT_TRUE(window.has_value()) << run->report();
  // Wine asks the manager for the state once the window is shown and topmost.
  const auto end = std::chrono::steady_clock::now() + 30s;
  std::vector<std::string> states;
  while (std::chrono::steady_clock::now() < end) {
    states = test::window_states(xvfb.display(), *window);
    if (std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE") != states.end()) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end())
      << testing::PrintToString(states);
  ASSERT_TRUE(test::close_window_like_wm(xvfb.display(), *window));
  EXPECT_TRUE(run->wait(120s).exited_with(0)) << run->report();
}

TEST_F(WineProgram, WithoutADisplayItSaysWhyAndEndsWithStatusOne) {
  const std::unique_ptr<test::ProgramRun> run = start("");
  const test::ExitStatus status = run->wait(120s);
  EXPECT_TRUE(status.exited_with(1)) << status.describe() << run->report();
  EXPECT_NE(run->err().find("Error: "), std::string::npos) << run->report();
}

}  // namespace
}  // namespace koral
