/*
 * Plays a known I/Q tone into the null sinks of a sound server and checks what the sound card
 * input captures from their monitors. The fixture starts the server with four sinks of different
 * channel counts and rates; a test opens a monitor, plays the tone, and measures its amplitude at
 * the expected frequency and at the one that should be empty. Input must be open before playback
 * starts, because the capture helper searches the received blocks for the onset. The last tests
 * cover a server that stops and a process without one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <vector>

#include "engine/soundcard.hpp"
#include "support/pulse_server.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
using test::NullSink;
using test::PulseServer;

constexpr double TONE_HZ = 1000.0;
constexpr float AMPLITUDE = 0.5f;

// I = A cos, Q = A sin on the first two channels: a tone at +TONE_HZ; further channels hold a
// louder tone at 3 kHz that must not reach the samples.
std::vector<float> iq_tone(const NullSink& sink) {
  return test::make_frames(sink.channels, sink.rate, 3.0, [](unsigned c, double t) {
    const double hz = c < 2 ? TONE_HZ : 3000.0;
    const double a = c < 2 ? AMPLITUDE : 0.9;
    const double phase = 2.0 * M_PI * hz * t;
    // Even channels get the cosine and odd ones the sine, so a mono sink carries the cosine alone.
    return static_cast<float>(c % 2 == 0 ? a * std::cos(phase) : a * std::sin(phase));
  });
}

// The samples after the signal has arrived: `skip`, then `count` of them; empty when the
// signal does not come.
IqBlock captured_signal(IqReceiver& blocks, std::size_t skip, std::size_t count) {
  IqBlock all;
  std::optional<std::size_t> start;
  // A receive that times out is simply retried, so this deadline is what ends the wait when no
  // signal comes.
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < end) {
    IqBlock block;
    if (blocks.recv_for(block, 100ms) != RecvStatus::item) continue;
    all.insert(all.end(), block.begin(), block.end());
    // The blocks begin with whatever the monitor gave before playback, so the onset is searched
    // for. The threshold of 0.05 is a tenth of the tone's amplitude. Once found, the index stays
    // valid because samples are only appended.
    if (!start) {
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (std::abs(all[i]) > 0.05f) {
          start = i;
          break;
        }
      }
    }
    // With a skip of 2400 and a count of 4800, this waits for 7200 samples from the onset, which
    // keeps both iterators below inside the buffer.
    if (start && all.size() >= *start + skip + count) {
      const auto first = all.begin() + static_cast<std::ptrdiff_t>(*start + skip);
      return IqBlock(first, first + static_cast<std::ptrdiff_t>(count));
    }
  }
  return {};
}

// 100 ms at 48 kHz: whole cycles of both test tones.
constexpr std::size_t WINDOW = 4800;

// The sinks are declared before the server because members are initialised in declaration order
// and the server's initialiser reads them. GoogleTest builds a new fixture for each test, so
// stopping the server in one test does not affect the next.
class SoundcardPulse : public testing::Test {
 protected:
  const NullSink stereo{"koral_iq", "KoralIq", 2, 48000};
  const NullSink quad{"koral_quad", "KoralQuad", 4, 48000};
  const NullSink mono{"koral_mono", "KoralMono", 1, 48000};
  const NullSink fast{"koral_fast", "KoralFast", 2, 96000};
  PulseServer server{{stereo, quad, mono, fast}};

  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
  // that did not come up.
  void SetUp() override { ASSERT_TRUE(server.ready()) << server.log(); }

  // Looks a device up by its exact name. ASSERT macros need a void function, so a missing device
  // is recorded as a non-fatal failure and the test goes on with an empty AudioDevice.
  AudioDevice device(const std::string& name) {
    auto devices = audio_devices();
    EXPECT_TRUE(devices.ok());
    if (devices) {
      for (const AudioDevice& d : devices.value()) {
        if (d.name == name) return d;
      }
    }
    ADD_FAILURE() << "no device " << name;
    return {};
  }

  // Plays the test signal into the sink and gives the captured window.
  IqBlock capture(SoundcardInput& input, const NullSink& sink) {
    // Kept in a local so that the player lives until the window has been collected.
    test::ChildProcess player = server.play(sink, iq_tone(sink));
    return captured_signal(input.blocks, WINDOW / 2, WINDOW);
  }
};

TEST_F(SoundcardPulse, MonitorDeliversIFromTheFirstChannelAndQFromTheSecond) {
  // Swapped samples are Q + jI = j * conj(I + jQ): the amplitude stays 0.5 while +1000 Hz becomes
  // -1000 Hz.
  for (bool swap : {false, true}) {
    SCOPED_TRACE(swap ? "swapped" : "straight");
    auto input = open_soundcard_input(stereo.monitor_description(), 48000, 7.01e6, swap);
    ASSERT_TRUE(input.ok()) << input.error();
    EXPECT_EQ(input->sample_rate, 48000u);
    EXPECT_EQ(input->center_hz, 7.01e6);
    EXPECT_EQ(input->description, "Scheda audio I/Q Monitor of KoralIq \u2013 48 kHz");

    const IqBlock got = capture(input.value(), stereo);
    ASSERT_EQ(got.size(), WINDOW);
    // Swapping I and Q mirrors the spectrum about the centre.
    const double sign = swap ? -1.0 : 1.0;
    EXPECT_NEAR(test::tone_amplitude(got, sign * TONE_HZ, 48000), AMPLITUDE, 0.01);
    // Energy at the mirror frequency would mean that the two channels differ in level or are not a
    // quarter cycle apart.
    EXPECT_LT(test::tone_amplitude(got, -sign * TONE_HZ, 48000), 0.01);
  }
}

TEST_F(SoundcardPulse, EveryCaptureFormatGivesFullScaleOne) {
  const AudioDevice monitor = device(stereo.monitor_description());
  for (SampleFormat format : {SampleFormat::i16, SampleFormat::i32, SampleFormat::f32}) {
    SCOPED_TRACE(sample_format_name(format));
    // Naming the configuration directly bypasses the choice made from the device's ranges, so each
    // format is really exercised. A scale wrong by a factor of two would read 0.25 or 1.0 here.
    auto input = start_soundcard_input(monitor, {2, 48000, format}, "KoralIq", 0.0, false);
    ASSERT_TRUE(input.ok()) << input.error();
    const IqBlock got = capture(input.value(), stereo);
    ASSERT_EQ(got.size(), WINDOW);
    EXPECT_NEAR(test::tone_amplitude(got, TONE_HZ, 48000), AMPLITUDE, 0.01);
  }
}

TEST_F(SoundcardPulse, OtherSampleFormatsAreRefused) {
  const AudioDevice monitor = device(stereo.monitor_description());
  auto input = start_soundcard_input(monitor, {2, 48000, SampleFormat::i24}, "", 0.0, false);
  ASSERT_FALSE(input.ok());
  EXPECT_EQ(input.error(), "Formato di ingresso non supportato: intero a 24 bit");
}

TEST_F(SoundcardPulse, FourChannelDeviceUsesOnlyTheFirstTwo) {
  auto input = open_soundcard_input(quad.monitor_description(), 48000, 0.0, false);
  ASSERT_TRUE(input.ok()) << input.error();
  const IqBlock got = capture(input.value(), quad);
  ASSERT_EQ(got.size(), WINDOW);
  EXPECT_NEAR(test::tone_amplitude(got, TONE_HZ, 48000), AMPLITUDE, 0.01);
  // The unused channels carry 0.9 at 3 kHz, so even a small leak would exceed this limit.
  EXPECT_LT(test::tone_amplitude(got, 3000.0, 48000), 0.01);
}

TEST_F(SoundcardPulse, MonoDeviceOpensAtItsDefaultWithQZero) {
  auto input = open_soundcard_input(mono.monitor_description(), 48000, 0.0, false);
  ASSERT_TRUE(input.ok()) << input.error();
  const IqBlock got = capture(input.value(), mono);
  ASSERT_EQ(got.size(), WINDOW);
  // Compared exactly, since Q has no channel behind it and must be a plain zero.
  for (const IqSample& s : got) ASSERT_EQ(s.imag(), 0.0f);
  // A real cosine is half at +f and half at -f.
  EXPECT_NEAR(test::tone_amplitude(got, TONE_HZ, 48000), AMPLITUDE / 2, 0.01);
}

TEST_F(SoundcardPulse, RateNotOfferedOpensAtTheDefaultConfiguration) {
  auto input = open_soundcard_input(fast.monitor_description(), 50000, 0.0, false);
  ASSERT_TRUE(input.ok()) << input.error();
  // The rate that was opened, not the one asked for, is reported; anything computing frequencies
  // must use this field.
  EXPECT_EQ(input->sample_rate, 96000u);
  EXPECT_EQ(input->description, "Scheda audio I/Q Monitor of KoralFast \u2013 96 kHz");
  const IqBlock got = capture(input.value(), fast);
  // At 96 kHz the same window lasts 50 ms, still 50 whole cycles of the 1 kHz tone.
  ASSERT_EQ(got.size(), WINDOW);
  EXPECT_NEAR(test::tone_amplitude(got, TONE_HZ, 96000), AMPLITUDE, 0.01);
}

TEST_F(SoundcardPulse, DeviceIsFoundByItsExactNameOrIsTheDefault) {
  // The trailing space alone makes the name differ, so no trimming or partial match takes place.
  auto named = open_soundcard_input("Monitor of KoralIq ", 48000, 0.0, false);
  ASSERT_FALSE(named.ok());
  EXPECT_EQ(named.error(), "Scheda audio di ingresso non trovata");
  // A sink plays; it does not capture.
  auto sink = open_soundcard_input("KoralIq", 48000, 0.0, false);
  ASSERT_FALSE(sink.ok());
  EXPECT_EQ(sink.error(), "Scheda audio di ingresso non trovata");

  // An empty name selects the default input, and the description then carries a fixed word in
  // place of a device name.
  auto fallback = open_soundcard_input("", 48000, 0.0, false);
  ASSERT_TRUE(fallback.ok()) << fallback.error();
  EXPECT_EQ(fallback->description, "Scheda audio I/Q predefinita \u2013 48 kHz");
  IqBlock block;
  EXPECT_EQ(fallback->blocks.recv_for(block, 10s), RecvStatus::item);
}

TEST_F(SoundcardPulse, DeviceListsNameCaptureAndPlaybackDevices) {
  const DeviceLists lists = list_audio_devices();
  for (const NullSink& s : {stereo, quad, mono, fast}) {
    EXPECT_EQ(std::count(lists.inputs.begin(), lists.inputs.end(), s.monitor_description()), 1);
    EXPECT_EQ(std::count(lists.outputs.begin(), lists.outputs.end(), s.description), 1);
  }
  // Together with the single matches above, a size of four rules out additional entries, such as a
  // monitor listed as an output.
  EXPECT_EQ(lists.inputs.size(), 4u);
  EXPECT_EQ(lists.outputs.size(), 4u);
}

TEST_F(SoundcardPulse, BlocksStopWhenTheServerGoes) {
  auto input = open_soundcard_input(stereo.monitor_description(), 48000, 0.0, false);
  ASSERT_TRUE(input.ok()) << input.error();
  IqBlock block;
  // Receiving one block first proves that the stream was running before the server is stopped.
  ASSERT_EQ(input->blocks.recv_for(block, 10s), RecvStatus::item);

  server.stop();
  const auto end = std::chrono::steady_clock::now() + 10s;
  // The failure flag is not expected at once after the stop, so it is polled for up to ten
  // seconds.
  while (!input->stream.failed() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(input->stream.failed());
  // Blocks queued before the stop would otherwise be received below and look like new ones.
  input->blocks.drain();
  EXPECT_EQ(input->blocks.recv_for(block, 200ms), RecvStatus::empty);
}

TEST(SoundcardNoServer, NothingIsFoundAndNothingThrows) {
  // This is a plain TEST, so it starts no fixture server; it is skipped when a server was already
  // seen in this process.
  if (test::NoSoundServer::server_seen()) GTEST_SKIP() << "needs a process of its own";
  test::NoSoundServer none;
  EXPECT_TRUE(list_audio_devices().inputs.empty());
  EXPECT_TRUE(list_audio_devices().outputs.empty());
  // The default and a named device must end in the same error value, without an exception.
  for (const char* name : {"", "Scheda"}) {
    auto input = open_soundcard_input(name, 48000, 0.0, false);
    ASSERT_FALSE(input.ok());
    EXPECT_EQ(input.error(), "Scheda audio di ingresso non trovata");
  }
}

}  // namespace
}  // namespace koral
