/*
 * Plays samples through real output streams into the null sinks of a test sound server and judges
 * what their monitors recorded. record starts the recorders, runs the action that pushes audio and
 * returns both channels of each sink, so a test can check the silent device as well as the playing
 * one. Levels and sample counts are exact enough to show resampling, volume and the queue's limit.
 * The last test runs without a server and skips itself if the process has already seen one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "engine/audio_output.hpp"
#include "support/pulse_server.hpp"

namespace koral {
namespace {

using test::NullSink;
using test::PulseServer;

constexpr unsigned RATE = 48000;
constexpr std::uintmax_t FRAME_BYTES = 2 * sizeof(float);

struct Played {
  std::vector<float> left;
  std::vector<float> right;
};

class AudioOutputPulse : public testing::Test {
 protected:
  const NullSink a{"koral_a", "KoralA", 2, RATE};
  const NullSink b{"koral_b", "KoralB", 2, RATE};
  // Declared after the sinks because members are initialised in that order and the server is built
  // from both.
  PulseServer server{{a, b}};

  void SetUp() override { ASSERT_TRUE(server.ready()) << server.log(); }

  // Records both monitors while `act` runs and for 0.6 s of audio after it.
  std::vector<Played> record(const std::function<void()>& act) {
    std::vector<std::filesystem::path> files;
    std::vector<test::ChildProcess> recorders;
    // The results follow this order, so index 0 is KoralA and index 1 KoralB.
    for (const NullSink& s : {a, b}) {
      files.push_back(server.folder() / (s.name + ".raw"));
      recorders.push_back(server.record(s.monitor(), 2, RATE, files.back()));
    }
    // Both files must hold 50 ms before act runs, or the start of the sound could be missed.
    for (const auto& f : files) EXPECT_TRUE(test::wait_for_file_size(f, RATE / 20 * FRAME_BYTES));
    std::vector<std::uintmax_t> before;
    for (const auto& f : files) before.push_back(std::filesystem::file_size(f));
    act();
    // Waits for growth from the size noted before act, since the files already hold a varying
    // amount of silence.
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_TRUE(test::wait_for_file_size(files[i], before[i] + RATE * 6 / 10 * FRAME_BYTES));
    }
    // The recorders are dropped before the files are read; otherwise they would live until the
    // function returns.
    recorders.clear();
    std::vector<Played> played;
    for (const auto& f : files) {
      const std::vector<float> frames = test::read_frames(f);
      Played p;
      for (std::size_t i = 0; i + 1 < frames.size(); i += 2) {
        p.left.push_back(frames[i]);
        p.right.push_back(frames[i + 1]);
      }
      played.push_back(std::move(p));
    }
    return played;
  }

  // If the name is not found the test is marked as failed, but it goes on with an empty device,
  // because a function returning a value cannot use a fatal assertion.
  AudioDevice device(const std::string& name) {
    auto devices = audio_devices();
    if (devices) {
      for (const AudioDevice& d : devices.value()) {
        if (d.name == name) return d;
      }
    }
    ADD_FAILURE() << "no device " << name;
    return {};
  }
};

std::size_t count_near(const std::vector<float>& samples, float value) {
  return static_cast<std::size_t>(std::count_if(
      samples.begin(), samples.end(), [&](float x) { return std::abs(x - value) < 1e-3f; }));
}

float peak(const std::vector<float>& samples) {
  float p = 0.0f;
  for (float x : samples) p = std::max(p, std::abs(x));
  return p;
}

// 0.25 s of a 300 Hz tone at the audio channel's 6 kHz.
std::vector<float> tone() {
  std::vector<float> audio(1500);
  for (std::size_t n = 0; n < audio.size(); ++n) {
    audio[n] = 0.8f * static_cast<float>(std::cos(2.0 * M_PI * 300.0 * n / 6000.0));
  }
  return audio;
}

// An unknown name and an empty setting both fall back to the default device, and the other sink
// must stay silent in each case.
TEST_F(AudioOutputPulse, PlaysTheQueuedToneOnTheNamedOrTheDefaultDevice) {
  const auto default_name = default_output_device()->name;
  const struct {
    std::string setting;
    std::string heard_on;
  } cases[] = {{"KoralB", "KoralB"},
               {"KoralA", "KoralA"},
               {"Inesistente", *default_name},
               {"", *default_name}};
  const std::vector<float> audio = tone();
  for (const auto& c : cases) {
    SCOPED_TRACE("setting '" + c.setting + "'");
    auto opened = open_audio_output(c.setting);
    ASSERT_EQ(opened.error, std::nullopt);
    AudioOutput& out = opened.output;
    ASSERT_TRUE(out.stream.has_value());
    EXPECT_EQ(out.sample_rate, RATE);

    const auto played = record(
        [&] { push_audio(out, {.samples = audio, .channel_rate = 6000.0, .volume = 0.5f}); });
    for (std::size_t i = 0; i < played.size(); ++i) {
      const NullSink& sink = i == 0 ? a : b;
      const Played& p = played[i];
      EXPECT_EQ(p.left, p.right);  // one value on every channel of a frame
      if (sink.description != c.heard_on) {
        EXPECT_LT(peak(p.left), 1e-4f) << sink.description;
        continue;
      }
      const auto start =
          std::find_if(p.left.begin(), p.left.end(), [](float x) { return std::abs(x) > 0.02f; });
      ASSERT_GE(p.left.end() - start, 480 + 4800);
      // Leaves out the first 10 ms after the onset and measures 0.1 s, which is 30 whole cycles of
      // 300 Hz.
      std::vector<std::complex<float>> window(start + 480, start + 480 + 4800);
      // A real tone is half at +f; linear interpolation takes a little off at 300 Hz.
      EXPECT_NEAR(test::tone_amplitude(window, 300.0, RATE), 0.8 * 0.5 / 2, 0.01);
    }
  }
}

// 600 samples at 6 kHz become 4800 at 48 kHz, eight for each input. The first eight climb from 0
// towards 0.5 and fall outside the tolerance, which leaves 4792.
TEST_F(AudioOutputPulse, BothDeviceFormatsPlayThePushedLevel) {
  const AudioDevice sink = device("KoralA");
  for (SampleFormat format : {SampleFormat::f32, SampleFormat::i16}) {
    SCOPED_TRACE(sample_format_name(format));
    auto opened = open_audio_output_on(sink, StreamConfig{2, RATE, format});
    ASSERT_EQ(opened.error, std::nullopt);
    const std::vector<float> level(600, 0.5f);  // 0.1 s
    const auto played = record([&] {
      push_audio(opened.output, {.samples = level, .channel_rate = 6000.0, .volume = 1.0f});
    });
    EXPECT_EQ(played[0].left, played[0].right);
    // Everything but the first few samples, which rise from the resampler's initial 0.
    EXPECT_EQ(count_near(played[0].left, 0.5f), 4800u - 8u);
  }
}

// The push becomes 48000 output samples, of which the last 12000 are kept. Older samples are the
// ones dropped, so the 0.2 level is hardly heard.
TEST_F(AudioOutputPulse, OnlyTheNewestQuarterSecondIsPlayed) {
  auto opened = open_audio_output("KoralA");
  ASSERT_EQ(opened.error, std::nullopt);
  // One second in one push: 0.75 s at one level, then 0.25 s at another.
  std::vector<float> audio(4500, 0.2f);
  audio.resize(6000, 0.6f);
  const auto played = record([&] {
    push_audio(opened.output, {.samples = audio, .channel_rate = 6000.0, .volume = 1.0f});
  });
  // 12000 samples: the rise from 0.2 to 0.6, then the rest at 0.6.
  const auto& left = played[0].left;
  // Both levels exceed 0.01, so this counts all samples played, whichever part of the push they
  // come from.
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](float x) { return std::abs(x) > 0.01f; }),
            12000);
  EXPECT_EQ(count_near(left, 0.6f), 12000u - 8u);
}

TEST_F(AudioOutputPulse, PrerollAndMuteQueueNothingAndKeepTheResampler) {
  auto opened = open_audio_output("KoralA");
  ASSERT_EQ(opened.error, std::nullopt);
  AudioOutput& out = opened.output;
  const std::vector<float> audio(1500, 0.3f);
  const auto queued = [&] { return out.fifo.with([](AudioFifo& f) { return f.size(); }); };

  push_audio(out, {.samples = audio, .channel_rate = 6000.0, .volume = 1.0f, .preroll = true});
  push_audio(out, {.samples = audio, .channel_rate = 6000.0, .volume = 1.0f, .mute = true});
  // The resampler must also be untouched: last_sample and resample_pos keep their initial zeros,
  // as if the two pushes had not happened.
  EXPECT_EQ(queued(), 0u);
  EXPECT_EQ(out.last_sample, 0.0f);
  EXPECT_EQ(out.resample_pos, 0.0);

  push_audio(out, {.samples = audio, .channel_rate = 6000.0, .volume = 1.0f});
  // Not an exact count, because the open stream may already be taking samples from the queue.
  EXPECT_GT(queued(), 0u);
  EXPECT_EQ(out.last_sample, 0.3f);
}

TEST_F(AudioOutputPulse, AStreamThatCannotBeBuiltLeavesNoStream) {
  // Eight channels are asked of a sink that has two, so opening the stream fails.
  auto opened = open_audio_output_on(device("KoralA"), StreamConfig{8, RATE, SampleFormat::f32});
  ASSERT_TRUE(opened.error.has_value());
  // rfind with position 0 matches only at the very start, so this tests the prefix; the next line
  // asks for a reason after it.
  EXPECT_EQ(opened.error->rfind("Uscita audio: ", 0), 0u) << *opened.error;
  EXPECT_GT(opened.error->size(), std::string("Uscita audio: ").size());
  EXPECT_FALSE(opened.output.stream.has_value());
}

TEST(AudioOutputNoServer, NoDeviceGivesAnOutputWithoutStream) {
  // The check comes before NoSoundServer is set up, as the test means nothing in a process that
  // has already used a server.
  if (test::NoSoundServer::server_seen()) GTEST_SKIP() << "needs a process of its own";
  test::NoSoundServer none;
  for (const char* name : {"", "KoralA"}) {
    auto opened = open_audio_output(name);
    EXPECT_EQ(opened.error, "Nessuna uscita audio");
    EXPECT_FALSE(opened.output.stream.has_value());
    // Without a device the rate is still 48000, so code that divides by it or scales with it has a
    // usable value.
    EXPECT_EQ(opened.output.sample_rate, 48000.0);
  }
}

}  // namespace
}  // namespace koral
