/*
 * Runs the audio device list and the audio streams against a PulseAudio server started by each
 * test with null sinks of known names, channels and rates. The device tests compare what the host
 * lists with those sinks. The stream tests start a capture or playback, wait until the callback
 * runs, then cause a failure and watch failed(), the counters and the error callback. Since
 * callbacks run while the test thread waits, the counters are atomic and results are polled with a
 * time limit instead of being read at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/audio/audio_device.hpp"
#include "support/pulse_server.hpp"

namespace koral {
namespace {

using namespace std::chrono_literals;
using test::NullSink;
using test::PulseServer;

// The second field is the text the device list shows: this sink appears as "KoralStereo", and its
// capture side as "Monitor of KoralStereo".
const NullSink STEREO{"koral_stereo", "KoralStereo", 2, 48000};
const NullSink QUAD{"koral_quad", "KoralQuad", 4, 44100};

// The pointer refers to an element of the vector passed in, so it is valid only while that vector
// lives unchanged. Null means no device has that name.
const AudioDevice* find(const std::vector<AudioDevice>& devices, const std::string& name) {
  for (const AudioDevice& d : devices) {
    if (d.name == name) return &d;
  }
  return nullptr;
}

// Polls `done` until it holds; false after `limit`.
template <class F>
bool eventually(F done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // The deadline is looked at only after done() has failed, so the condition is tested at least
    // once even with a limit of zero.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Each sink must show up as two devices: one that only plays, with the sink's channels as outputs,
// and a monitor that only captures, with the same number as inputs.
TEST(AudioDevicesPulse, ListSinksAndMonitorsWithTheirDirectionChannelsAndRates) {
  PulseServer server({STEREO, QUAD});
  ASSERT_TRUE(server.ready()) << server.log();
  auto devices = audio_devices();
  ASSERT_TRUE(devices.ok()) << devices.error();

  const struct {
    std::string name;
    unsigned in, out, rate;
  } expected[] = {{"KoralStereo", 0, 2, 48000},
                  {"Monitor of KoralStereo", 2, 0, 48000},
                  {"KoralQuad", 0, 4, 44100},
                  {"Monitor of KoralQuad", 4, 0, 44100}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    // Looking devices up by name keeps the test independent of their order and of other devices in
    // the list.
    const AudioDevice* d = find(devices.value(), e.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->input_channels, e.in);
    EXPECT_EQ(d->output_channels, e.out);
    EXPECT_EQ(d->captures(), e.in > 0);
    EXPECT_EQ(d->plays(), e.out > 0);
    EXPECT_EQ(d->preferred_rate, e.rate);
    EXPECT_TRUE(std::is_sorted(d->sample_rates.begin(), d->sample_rates.end()));
  }

  // The host lists single rates: every range holds one, and every range has the channels.
  const AudioDevice* monitor = find(devices.value(), "Monitor of KoralQuad");
  auto ranges = supported_input_configs(*monitor);
  ASSERT_TRUE(ranges.ok()) << ranges.error();
  ASSERT_FALSE(ranges->empty());
  for (const ConfigRange& r : ranges.value()) {
    EXPECT_EQ(r.min_rate, r.max_rate);
    EXPECT_EQ(r.channels, 4u);
  }
  // A device without inputs gives an empty list, not an error. The loop above has already asserted
  // that this device exists.
  EXPECT_TRUE(supported_input_configs(*find(devices.value(), "KoralQuad"))->empty());

  auto config = default_input_config(*monitor);
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->channels, 4u);
  EXPECT_EQ(config->sample_rate, 44100u);
}

TEST(AudioDevicesPulse, DefaultsAreOneDeviceOfTheRightDirection) {
  PulseServer server({STEREO, QUAD});
  ASSERT_TRUE(server.ready()) << server.log();
  auto devices = audio_devices();
  ASSERT_TRUE(devices.ok()) << devices.error();
  // Taking a pointer to member lets one lambda count either default flag.
  const auto count = [&](bool AudioDevice::*flag) {
    return std::count_if(devices->begin(), devices->end(),
                         [&](const AudioDevice& d) { return d.*flag; });
  };
  EXPECT_EQ(count(&AudioDevice::is_default_input), 1);
  EXPECT_EQ(count(&AudioDevice::is_default_output), 1);

  const auto input = default_input_device();
  const auto output = default_output_device();
  ASSERT_TRUE(input && output);
  EXPECT_TRUE(input->captures());
  EXPECT_TRUE(output->plays());
}

TEST(AudioDevicesPulse, WithoutASoundServerThereIsNoDeviceAndNoDefault) {
  // The test does its work only in a process that has not seen a sound server yet; otherwise it is
  // skipped.
  if (test::NoSoundServer::server_seen()) GTEST_SKIP() << "needs a process of its own";
  test::NoSoundServer none;
  auto devices = audio_devices();
  // Both outcomes are accepted, an error or an empty list; only a list with devices in it fails.
  if (devices) {
    EXPECT_TRUE(devices->empty());
  }
  EXPECT_EQ(default_input_device(), std::nullopt);
  EXPECT_EQ(default_output_device(), std::nullopt);
}

TEST(AudioStreamPulse, BuildFailuresAreMessages) {
  PulseServer server({STEREO});
  ASSERT_TRUE(server.ready()) << server.log();
  auto devices = audio_devices();
  ASSERT_TRUE(devices.ok()) << devices.error();
  const AudioDevice monitor = *find(devices.value(), "Monitor of KoralStereo");
  // Each altered copy changes a single field of a device that exists, so the failure can come only
  // from that field.
  AudioDevice gone = monitor;
  gone.id = 99;
  AudioDevice renamed = monitor;
  // The id still fits a listed device but the name does not. Opening must fail here, or a stale
  // list could lead to capturing from another device.
  renamed.name = "Altra scheda";

  const struct {
    const char* name;
    AudioDevice device;
    unsigned channels, rate;
  } cases[] = {{"too_many_channels", monitor, 8, 48000},
               {"no_channels", monitor, 0, 48000},
               {"device_gone", gone, 2, 48000},
               {"device_list_changed", renamed, 2, 48000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = build_input_stream<float>(
        c.device, c.channels, c.rate, [](std::span<const float>) {}, nullptr);
    ASSERT_FALSE(stream.ok());
    EXPECT_FALSE(stream.error().empty());
  }
}

TEST(AudioStreamPulse, ServerGoneStopsTheStreamAndReportsOnce) {
  PulseServer server({STEREO});
  ASSERT_TRUE(server.ready()) << server.log();
  auto device = default_input_device();
  ASSERT_TRUE(device);
  // Declared before the stream, so the counters are destroyed after it; the callbacks hold
  // references to them.
  std::atomic<long> buffers{0};
  std::atomic<int> errors{0};
  auto stream = build_input_stream<std::int16_t>(
      *device, 2, 48000, [&](std::span<const std::int16_t>) { ++buffers; },
      [&](const std::string& text) {
        EXPECT_FALSE(text.empty());
        ++errors;
      });
  ASSERT_TRUE(stream.ok()) << stream.error();
  ASSERT_TRUE(stream->play().ok());
  // Waiting for the first buffer shows that the stream was running before the server goes away, so
  // the failure is not one of starting up.
  ASSERT_TRUE(eventually([&] { return buffers > 0; }));
  EXPECT_FALSE(stream->failed());

  server.stop();
  ASSERT_TRUE(eventually([&] { return stream->failed(); }));
  // The count is taken once failed() holds and compared 100 ms later: any buffer delivered in
  // between would change it. The pause also leaves time for a second error report to show up.
  const long after = buffers;
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(buffers, after);  // stopped, not spinning on a dead connection
  EXPECT_EQ(errors, 1);
}

TEST(AudioStreamPulse, AHostWarningIsCountedAndOnlyAnErrorStopsTheStream) {
  PulseServer server({STEREO});
  ASSERT_TRUE(server.ready()) << server.log();
  auto device = default_input_device();
  ASSERT_TRUE(device);
  const struct {
    const char* name;
    AudioStream::HostReport report;
    bool stops;
  } cases[] = {{"overrun warning", AudioStream::HostReport::warning, false},
               {"fatal error", AudioStream::HostReport::error, true}};
  // Every case opens its own stream with fresh counters, since the error case leaves its stream
  // stopped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<long> buffers{0};
    std::atomic<int> errors{0};
    auto stream = build_input_stream<float>(
        *device, 2, 48000, [&](std::span<const float>) { ++buffers; },
        [&](const std::string& text) {
          EXPECT_EQ(text, "guasto");
          ++errors;
        });
    ASSERT_TRUE(stream.ok()) << stream.error();
    ASSERT_TRUE(stream->play().ok());
    ASSERT_TRUE(eventually([&] { return buffers > 0; }));

    stream->inject_host_report(c.report, "guasto");
    if (c.stops) {
      ASSERT_TRUE(eventually([&] { return stream->failed(); }));
      const long after = buffers;
      std::this_thread::sleep_for(100ms);
      EXPECT_EQ(buffers, after);
      EXPECT_EQ(errors, 1);
      // A fatal report goes to the error callback and is not counted as a warning as well.
      EXPECT_EQ(stream->warnings(), 0u);
    } else {
      ASSERT_TRUE(eventually([&] { return stream->warnings() == 1; }));
      // Blocks keep flowing after it, and nobody is told of a failure.
      const long after = buffers;
      // More than five further buffers are required, so one that was already on its way when the
      // warning came cannot pass for a running stream.
      ASSERT_TRUE(eventually([&] { return buffers > after + 5; }));
      EXPECT_FALSE(stream->failed());
      EXPECT_EQ(errors, 0);
    }
  }
}

// The exception must not leave the audio callback: the stream turns it into failed() and does not
// call again, so calls stays at 1. With a null error callback, failed() is the only sign of it.
TEST(AudioStreamPulse, ACallbackThatThrowsStopsTheStream) {
  PulseServer server({STEREO});
  ASSERT_TRUE(server.ready()) << server.log();
  auto device = default_output_device();
  ASSERT_TRUE(device);
  std::atomic<int> calls{0};
  auto stream = build_output_stream<float>(
      *device, 2, 48000,
      [&](std::span<float>) {
        ++calls;
        throw std::runtime_error("guasto");
      },
      nullptr);
  ASSERT_TRUE(stream.ok()) << stream.error();
  ASSERT_TRUE(stream->play().ok());
  ASSERT_TRUE(eventually([&] { return stream->failed(); }));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace koral
