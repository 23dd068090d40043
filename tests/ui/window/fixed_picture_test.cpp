// The fixed-state picture that changes to the interface's code are compared by: drawn twice by
// the real window shell, each scene is the same picture to the pixel, and it shows the state
// it was given (a comparison of pictures that differ from run to run, or of a window that never
// got its state, would prove nothing).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "platform/image/png.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"
#include "support/x11_tools.hpp"
#include "support/xvfb_server.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;

std::optional<RgbaImage> draw(const test::XvfbServer& xvfb, const std::string& scene,
                              const std::filesystem::path& out) {
  test::ProgramSurroundings around;
  around.display = xvfb.display();
  test::ProgramRun run(KORAL_FIXED_PICTURE, {scene, out.string()}, around);
  EXPECT_TRUE(run.started());
  const test::ExitStatus status = run.wait(120s);
  EXPECT_TRUE(status.exited_with(0)) << status.describe() << run.report();
  const std::string bytes = test::read_file(out);
  Result<RgbaImage> image = decode_png(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!image) return std::nullopt;
  return std::move(image).value();
}

bool shows(const RgbaImage& image, std::array<std::uint8_t, 3> colour) {
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    if (image.pixels[i] == colour[0] && image.pixels[i + 1] == colour[1] &&
        image.pixels[i + 2] == colour[2]) {
      return true;
    }
  }
  return false;
}

struct SceneCase {
  const char* scene;
  std::array<std::uint8_t, 3> label_box;  // a verified station's label box, not CQ
};

void PrintTo(const SceneCase& c, std::ostream* out) { *out << c.scene; }

class FixedPicture : public testing::TestWithParam<SceneCase> {};

TEST_P(FixedPicture, IsTheSamePictureEachTimeAndShowsItsState) {
  test::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.ready()) << xvfb.log();
  // The pointer away from the window, so that it draws no line of its own.
  ASSERT_TRUE(test::xdotool(xvfb.display(), {"mousemove", "1590", "990"}));
  test::TempDir dir;
  const std::optional<RgbaImage> first = draw(xvfb, GetParam().scene, dir / "first.png");
  const std::optional<RgbaImage> second = draw(xvfb, GetParam().scene, dir / "second.png");
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  ASSERT_EQ(first->width, 1360u);
  ASSERT_EQ(first->height, 820u);
  EXPECT_TRUE(*first == *second);
  EXPECT_TRUE(shows(*first, {60, 64, 80}));  // the strip's caption band
  EXPECT_TRUE(shows(*first, GetParam().label_box));
}

INSTANTIATE_TEST_SUITE_P(Scenes, FixedPicture,
                         testing::Values(SceneCase{"dark", {36, 50, 78}},
                                         SceneCase{"light", {236, 242, 255}},
                                         SceneCase{"windows", {36, 50, 78}}),
                         [](const auto& scene) { return std::string(scene.param.scene); });

}  // namespace
}  // namespace koral
