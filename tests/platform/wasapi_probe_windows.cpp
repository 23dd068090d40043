// The audio device layer of the Windows build, for a test that runs it under Wine against a
// sound server of its own (tests/wine/wine_audio_test.cpp):
//   wasapi_probe list                      one line per device: name, channels, rates, defaults
//   wasapi_probe capture NAME SECONDS HZ   captures from the device at its own rate and prints
//                                          the rate and the amplitude of a tone at HZ per channel
//   wasapi_probe play NAME SECONDS HZ      plays a tone at HZ on the device's first channel
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.hpp"

namespace {

using namespace koral;

std::optional<AudioDevice> device_named(const std::string& name, bool capture) {
  auto devices = audio_devices();
  if (!devices) return std::nullopt;
  for (const AudioDevice& d : devices.value()) {
    if (d.name == name && (capture ? d.captures() : d.plays())) return d;
  }
  return std::nullopt;
}

int list() {
  auto devices = audio_devices();
  if (!devices) {
    std::printf("error %s\n", devices.error().c_str());
    return 1;
  }
  for (const AudioDevice& d : devices.value()) {
    std::printf("device \"%s\" in %u out %u preferred %u rates", d.name.value_or("?").c_str(),
                d.input_channels, d.output_channels, d.preferred_rate);
    for (unsigned rate : d.sample_rates) std::printf(" %u", rate);
    std::printf("%s%s\n", d.is_default_input ? " default-input" : "",
                d.is_default_output ? " default-output" : "");
  }
  return 0;
}

// The amplitude of a real tone at hz in one channel of interleaved frames.
double tone_amplitude(const std::vector<float>& frames, unsigned channels, unsigned channel,
                      double hz, double rate) {
  double re = 0.0, im = 0.0;
  std::size_t n = 0;
  for (std::size_t i = channel; i < frames.size(); i += channels, ++n) {
    const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate;
    re += frames[i] * std::cos(phase);
    im -= frames[i] * std::sin(phase);
  }
  return n == 0 ? 0.0 : 2.0 * std::hypot(re, im) / static_cast<double>(n);
}

struct Opened {
  AudioDevice device;
  StreamConfig config;
};

// The device of that name in the direction and its default configuration, or why not.
std::optional<Opened> open_device(const std::string& name, bool capture) {
  const std::optional<AudioDevice> device = device_named(name, capture);
  if (!device) {
    std::printf("error no %s device %s\n", capture ? "capture" : "playback", name.c_str());
    return std::nullopt;
  }
  auto config = capture ? default_input_config(*device) : default_output_config(*device);
  if (!config) {
    std::printf("error %s\n", config.error().c_str());
    return std::nullopt;
  }
  return Opened{*device, config.value()};
}

int capture(const std::string& name, double seconds, double hz) {
  const std::optional<Opened> opened = open_device(name, true);
  if (!opened) return 1;
  const AudioDevice* device = &opened->device;
  const StreamConfig* config = &opened->config;
  std::mutex mutex;
  std::vector<float> frames;
  {
    auto stream = build_input_stream<float>(
        *device, config->channels, config->sample_rate,
        [&](std::span<const float> buffer) {
          std::lock_guard<std::mutex> lock(mutex);
          frames.insert(frames.end(), buffer.begin(), buffer.end());
        },
        [](const std::string& why) { std::printf("stream error %s\n", why.c_str()); });
    if (!stream) {
      std::printf("error %s\n", stream.error().c_str());
      return 1;
    }
    if (auto played = stream->play(); !played) {
      std::printf("error %s\n", played.error().c_str());
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
  std::lock_guard<std::mutex> lock(mutex);
  // The first half second holds the stream's start; the rest is steady.
  const std::size_t skip =
      std::min(frames.size(), std::size_t{config->sample_rate / 2} * config->channels);
  const std::vector<float> steady(frames.begin() + static_cast<std::ptrdiff_t>(skip), frames.end());
  std::printf("rate %u channels %u frames %zu", config->sample_rate, config->channels,
              frames.size() / config->channels);
  for (unsigned c = 0; c < config->channels; ++c) {
    std::printf(" amplitude%u %.4f", c,
                tone_amplitude(steady, config->channels, c, hz, config->sample_rate));
  }
  std::printf("\n");
  return 0;
}

int play(const std::string& name, double seconds, double hz) {
  const std::optional<Opened> opened = open_device(name, false);
  if (!opened) return 1;
  const AudioDevice* device = &opened->device;
  const StreamConfig* config = &opened->config;
  const unsigned channels = config->channels;
  const double rate = config->sample_rate;
  std::size_t n = 0;
  auto stream = build_output_stream<float>(
      *device, channels, config->sample_rate,
      [&, channels](std::span<float> buffer) {
        for (std::size_t i = 0; i + channels <= buffer.size(); i += channels, ++n) {
          buffer[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * n / rate));
          for (unsigned c = 1; c < channels; ++c) buffer[i + c] = 0.0f;
        }
      },
      [](const std::string& why) { std::printf("stream error %s\n", why.c_str()); });
  if (!stream) {
    std::printf("error %s\n", stream.error().c_str());
    return 1;
  }
  if (auto played = stream->play(); !played) {
    std::printf("error %s\n", played.error().c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  std::printf("rate %u channels %u\n", config->sample_rate, channels);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  int status = 2;
  if (args.size() == 2 && args[1] == "list") status = list();
  if (args.size() == 5 && args[1] == "capture") {
    status = capture(args[2], std::atof(args[3].c_str()), std::atof(args[4].c_str()));
  }
  if (args.size() == 5 && args[1] == "play") {
    status = play(args[2], std::atof(args[3].c_str()), std::atof(args[4].c_str()));
  }
  std::fflush(stdout);
  return status;
}
