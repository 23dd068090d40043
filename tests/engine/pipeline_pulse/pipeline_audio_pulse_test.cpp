// The tuned signal reaches the sound card from process_block, except while muted and during
// the demonstration pre-roll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/pipeline.hpp"
#include "engine/pipeline_signals.hpp"
#include "support/pulse_server.hpp"

namespace koral {
namespace {

constexpr unsigned RATE = 48000;
constexpr std::uintmax_t FRAME_BYTES = 2 * sizeof(float);
constexpr double FS = 96000;
constexpr double CENTRE = 7030000.0;

struct AudioCase {
  const char* name;
  bool mute;
  // 96000 samples are one second at FS, while the test feeds 28800, so the pre-roll covers the
  // whole signal.
  std::uint64_t preroll_samples;
  bool heard;
};

TEST(PipelineAudio, TheTunedSignalIsPlayedUnlessMutedOrInThePreRoll) {
  const test::NullSink sink{"koral_rx", "KoralRx", 2, RATE};
  test::PulseServer server({sink});
  ASSERT_TRUE(server.ready()) << server.log();
  for (const AudioCase c :
       {AudioCase{"Playing", false, 0, true}, AudioCase{"Muted", true, 0, false},
        AudioCase{"PreRoll", false, 96000, false}}) {
    SCOPED_TRACE(c.name);
    // Each case opens its own output and pipeline, so nothing queued by one case can be heard in
    // the next.
    OpenedAudioOutput opened = open_audio_output("KoralRx");
    ASSERT_EQ(opened.error, std::nullopt);
    Pipeline p = pipeline_new(FS, CENTRE, 300.0f);
    p.preroll_samples = c.preroll_samples;
    // The receive frequency is exactly that of the tone, which lies 3000 Hz above the centre, so
    // the beat note comes out at the pitch of 500 Hz.
    EngineParams params = test::default_params(CENTRE + 3000.0);
    params.mute = c.mute;
    params.pitch = 500.0f;
    const std::vector<IqSample> x = test::tone(FS, 3000.0, 0.1, 960 * 30);

    const std::filesystem::path file = server.folder() / (std::string(c.name) + ".raw");
    test::ChildProcess recorder = server.record(sink.monitor(), 2, RATE, file);
    // Waits for 50 ms of recording, so that the recorder is known to run before the first block is
    // processed.
    ASSERT_TRUE(test::wait_for_file_size(file, RATE / 20 * FRAME_BYTES));
    const std::uintmax_t before = std::filesystem::file_size(file);
    for (std::size_t b = 0; b < 30; ++b) {
      IqBlock block(x.begin() + static_cast<std::ptrdiff_t>(b * 960),
                    x.begin() + static_cast<std::ptrdiff_t>((b + 1) * 960));
      process_block(p, block, params, opened.output);
    }
    // Another 0.6 s of recording outlasts the 0.3 s of signal, so a silent case is judged only
    // after sound would have arrived.
    ASSERT_TRUE(test::wait_for_file_size(file, before + RATE * 6 / 10 * FRAME_BYTES));
    recorder.stop();

    std::vector<float> left;
    const std::vector<float> frames = test::read_frames(file);
    for (std::size_t i = 0; i + 1 < frames.size(); i += 2) left.push_back(frames[i]);
    const auto start =
        std::find_if(left.begin(), left.end(), [](float v) { return std::abs(v) > 1e-4f; });
    if (!c.heard) {
      EXPECT_EQ(start, left.end());
      continue;
    }
    // The newest quarter second is queued; the beat note sits at the pitch.
    ASSERT_GE(left.end() - start, 480 + 4800);
    // Skips 10 ms after the onset, then takes 0.1 s, which holds 50 whole cycles of 500 Hz.
    const std::vector<std::complex<float>> window(start + 480, start + 480 + 4800);
    EXPECT_GT(test::tone_amplitude(window, 500.0, RATE), 0.02);
  }
}

}  // namespace
}  // namespace koral
