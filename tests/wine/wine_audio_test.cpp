// The Windows build's audio device layer (WASAPI through RtAudio) under Wine, whose sound driver
// talks to a PulseAudio server of the test's own: the devices it lists, a capture of a tone the
// server plays, and a tone it plays that the server records. The layer runs as the Windows
// build's wasapi_probe, which KORAL_WINDOWS_BUILD's tests/platform folder holds.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/pulse_server.hpp"
#include "support/temp_dir.hpp"
#include "wine_prefix.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* WINE = KORAL_WINE;

std::optional<fs::path> probe_program() {
  const char* build = std::getenv("KORAL_WINDOWS_BUILD");
  if (build == nullptr || *build == '\0') return std::nullopt;
  return fs::path(build) / "tests" / "platform" / "wasapi_probe.exe";
}

// The words of one line of the probe's output after its first word, as name-value pairs.
std::map<std::string, std::string> fields(const std::string& line) {
  std::istringstream words(line);
  std::map<std::string, std::string> pairs;
  for (std::string name, value; words >> name >> value;) pairs[name] = value;
  return pairs;
}

class WineAudio : public testing::Test {
 protected:
  void SetUp() override {
    const std::optional<fs::path> probe = probe_program();
    if (!probe) {
      GTEST_SKIP() << "KORAL_WINDOWS_BUILD names no Windows build (scripts/build-windows.sh "
                      "--test runs these tests with the one it built)";
    }
    if (std::string(WINE).empty() || !fs::exists(WINE)) GTEST_SKIP() << "Wine is not installed";
    ASSERT_TRUE(fs::is_regular_file(*probe)) << *probe;
    program = *probe;
    ASSERT_TRUE(pulse.ready()) << pulse.log();
    wine_prefix = std::make_unique<test::FreshWinePrefix>(WINE, temp.path(), "");
    ASSERT_TRUE(wine_prefix->ready()) << wine_prefix->log();
  }

  // Wine with the test's prefix and sound server.
  test::ExitStatus run(const std::vector<std::string>& args, const fs::path& out) {
    test::SpawnOptions options;
    options.argv = {WINE};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env_set = pulse.client_env();
    const std::vector<std::string> wine_env = wine_prefix->env();
    options.env_set.insert(options.env_set.end(), wine_env.begin(), wine_env.end());
    options.env_unset = {"DISPLAY"};
    options.stdout_file = out;
    options.stderr_file = temp / "stderr.txt";
    return test::ChildProcess::spawn(options).wait(120s);
  }

  // The probe's output lines that begin with `first`.
  std::vector<std::string> probe(const std::vector<std::string>& args, const std::string& first) {
    std::vector<std::string> all = {program.string()};
    all.insert(all.end(), args.begin(), args.end());
    const fs::path out = temp / ("probe" + std::to_string(runs_++) + ".txt");
    const test::ExitStatus status = run(all, out);
    EXPECT_TRUE(status.exited_with(0))
        << status.describe() << test::read_file(out) << test::read_file(temp / "stderr.txt");
    std::vector<std::string> lines;
    std::istringstream text(test::read_file(out));
    for (std::string line; std::getline(text, line);) {
      if (line.rfind(first + " ", 0) == 0) lines.push_back(line.substr(first.size() + 1));
    }
    return lines;
  }

  test::TempDir temp;
  fs::path program;
  std::unique_ptr<test::FreshWinePrefix> wine_prefix;
  int runs_ = 0;
  test::PulseServer pulse{
      {test::NullSink{.name = "out", .description = "Uscita"},
       test::NullSink{.name = "radio", .description = "Radio", .channels = 2, .rate = 96000}}};
};

TEST_F(WineAudio, EveryDeviceOffersOnlyItsOwnRate) {
  const std::vector<std::string> devices = probe({"list"}, "device");
  std::map<std::string, std::string> rates;
  for (const std::string& line : devices) {
    // "NAME" in N out N preferred R rates R...
    const auto close = line.find('"', 1);
    ASSERT_NE(close, std::string::npos) << line;
    const std::string name = line.substr(1, close - 1);
    const std::string preferred = fields(line.substr(close + 1)).at("preferred");
    std::istringstream listed(line.substr(line.find(" rates ") + 7));
    std::vector<std::string> offered;
    for (std::string word;
         listed >> word && word.find_first_not_of("0123456789") == std::string::npos;) {
      offered.push_back(word);
    }
    EXPECT_EQ(offered, std::vector<std::string>{preferred}) << line;
    rates[name] = preferred;
  }
  EXPECT_EQ(rates["Uscita"], "48000");
  EXPECT_EQ(rates["Monitor of Uscita"], "48000");
  EXPECT_EQ(rates["Monitor of Radio"], "96000");
}

TEST_F(WineAudio, ACaptureHearsTheServersToneOnItsChannelAtTheDevicesRate) {
  const test::NullSink& radio = pulse.sinks()[1];
  // I carries a tone at 1 kHz, Q one at 1.5 kHz, for longer than the captures take.
  const std::vector<float> frames =
      test::make_frames(2, radio.rate, 30.0, [](unsigned c, double t) {
        return static_cast<float>(c == 0 ? 0.4 * std::sin(2 * std::numbers::pi * 1000 * t)
                                         : 0.2 * std::sin(2 * std::numbers::pi * 1500 * t));
      });
  test::ChildProcess playing = pulse.play(radio, frames);
  for (const auto& [hz, left, right] :
       {std::tuple{"1000", 0.4, 0.0}, std::tuple{"1500", 0.0, 0.2}}) {
    SCOPED_TRACE(hz);
    const std::vector<std::string> lines =
        probe({"capture", radio.monitor_description(), "3", hz}, "rate");
    ASSERT_EQ(lines.size(), 1u);
    const std::string line = "rate " + lines[0];
    const auto pairs = fields(line);
    EXPECT_EQ(pairs.at("rate"), "96000");
    EXPECT_GT(std::stod(pairs.at("frames")), 96000.0 * 2);
    EXPECT_NEAR(std::stod(pairs.at("amplitude0")), left, 0.02) << line;
    EXPECT_NEAR(std::stod(pairs.at("amplitude1")), right, 0.02) << line;
  }
  playing.stop();
}

TEST_F(WineAudio, APlaybackReachesTheServersSink) {
  const test::NullSink& out = pulse.sinks()[0];
  const fs::path recorded = temp / "recorded.raw";
  test::ChildProcess recording = pulse.record(out.monitor(), 2, out.rate, recorded);
  ASSERT_TRUE(test::wait_for_file_size(recorded, 1));
  ASSERT_EQ(probe({"play", out.description, "3", "1000"}, "rate").size(), 1u);
  recording.stop();
  const std::vector<float> frames = test::read_frames(recorded);
  // The tone's strongest second, I on the first channel and nothing on the second.
  double best_left = 0.0, right_then = 1.0;
  for (std::size_t start = 0; start + 2 * out.rate <= frames.size(); start += out.rate) {
    double re[2] = {}, im[2] = {};
    for (std::size_t n = 0; n < out.rate; ++n) {
      const double phase = 2 * std::numbers::pi * 1000 * static_cast<double>(n) / out.rate;
      for (int c = 0; c < 2; ++c) {
        re[c] += frames[start + 2 * n + c] * std::cos(phase);
        im[c] -= frames[start + 2 * n + c] * std::sin(phase);
      }
    }
    const double left = 2 * std::hypot(re[0], im[0]) / out.rate;
    if (left > best_left) {
      best_left = left;
      right_then = 2 * std::hypot(re[1], im[1]) / out.rate;
    }
  }
  EXPECT_NEAR(best_left, 0.5, 0.03);
  EXPECT_LT(right_then, 0.01);
}

}  // namespace
}  // namespace koral
