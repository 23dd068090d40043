// Sound-card I/Q capture: opens a capture device as the live source, turns every device
// buffer into one IqBlock (I from the first channel, Q from the second) and hands it to the
// engine thread over a channel made for this start. Also the device lists of the settings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/iq_block.hpp"
#include "platform/result.hpp"

namespace koral {

// One complex sample per frame of `channels` interleaved samples; channels beyond the
// second are ignored, a missing second channel (or the rest of a trailing incomplete frame)
// reads as 0. Full scale +-1: floats as they are, integers times 2^-31 or 2^-15.
IqBlock frames_to_iq_f32(std::span<const float> samples, unsigned channels, bool iq_swap);
IqBlock frames_to_iq_i32(std::span<const std::int32_t> samples, unsigned channels, bool iq_swap);
IqBlock frames_to_iq_i16(std::span<const std::int16_t> samples, unsigned channels, bool iq_swap);

// The state of one capture stream's data callback.
struct CaptureState {
  IqSender sender;
  unsigned channels = 1;
  bool iq_swap = false;
};

// Data callbacks: one block per device buffer, sent without waiting; dropped when the
// engine no longer receives.
void iq_in_f32(const CaptureState& state, std::span<const float> samples);
void iq_in_i32(const CaptureState& state, std::span<const std::int32_t> samples);
void iq_in_i16(const CaptureState& state, std::span<const std::int16_t> samples);

// A running capture: dropping it stops the stream and ends its callbacks.
struct SoundcardInput {
  IqReceiver blocks;
  AudioStream stream;
  std::uint32_t sample_rate = 0;  // the rate actually used
  double center_hz = 0.0;
  std::string description;
};

// `input_device` empty means the system's default input.
Result<SoundcardInput> open_soundcard_input(const std::string& input_device,
                                            std::uint32_t sample_rate, double lo_hz, bool iq_swap);

// The first listed range with two channels or more that holds the requested rate, at that
// rate; otherwise the device's default configuration (given as the result of its query).
Result<StreamConfig> choose_capture_config(const Result<std::vector<ConfigRange>>& ranges,
                                           const Result<StreamConfig>& default_config,
                                           std::uint32_t sample_rate);

// The part of open_soundcard_input after the device and its configuration are chosen.
Result<SoundcardInput> start_soundcard_input(const AudioDevice& device, const StreamConfig& config,
                                             const std::string& input_device, double lo_hz,
                                             bool iq_swap);

struct DeviceLists {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

// The names of the default host's capture and playback devices, in the host's order.
DeviceLists list_audio_devices();

// Nothing when the device could not be probed.
std::optional<std::string> device_name(const AudioDevice& device);

}  // namespace koral
