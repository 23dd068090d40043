// Audio output: the tuned signal, resampled to the output device's rate, goes through a
// short FIFO to the device's callback, which plays one sample per frame on every channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/result.hpp"
#include "platform/shared.hpp"

namespace koral {

// Mono samples at the output device's rate, oldest first. A ring: taking a sample never
// allocates, so the output callback can use it under the lock.
class AudioFifo {
 public:
  // Appends, then drops the oldest samples so that at most `limit` remain.
  void push(std::span<const float> samples, std::size_t limit);
  // The oldest sample, or 0 when there is none.
  float pop();
  std::size_t size() const { return count_; }

 private:
  std::vector<float> ring_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

struct AudioOutput {
  std::optional<AudioStream> stream;  // absent when audio does not work
  Shared<AudioFifo> fifo;             // also held by the stream's callback
  double sample_rate = 48000.0;
  double resample_pos = 0.0;
  float last_sample = 0.0f;
};

struct OpenedAudioOutput {
  AudioOutput output;                // always there, with or without a stream
  std::optional<std::string> error;  // why there is no stream
};

// `device` empty, or a name no playback device has, means the default output.
OpenedAudioOutput open_audio_output(const std::string& device);

// The part of open_audio_output after the device is found; `config` is the result of the
// device's default output configuration query.
OpenedAudioOutput open_audio_output_on(const AudioDevice& device,
                                       const Result<StreamConfig>& config);

// Output callbacks: one FIFO sample per frame of `channels`, written to every channel of it.
void audio_out_f32(const Shared<AudioFifo>& fifo, std::span<float> buffer, unsigned channels);
void audio_out_i16(const Shared<AudioFifo>& fifo, std::span<std::int16_t> buffer,
                   unsigned channels);

// One sample of 16-bit output: x * 32767 limited to the type and truncated; NaN gives 0.
std::int16_t audio_sample_i16(float x);

// Linear interpolation from `channel_rate` to the output's rate, scaled by the volume;
// appends to `out`. The position and the previous sample carry over between calls.
void resample_audio(AudioOutput& output, std::span<const float> samples, double channel_rate,
                    float volume, std::vector<float>& out);

struct AudioPush {
  std::span<const float> samples;  // new audio of the tuned channel
  double channel_rate = 0.0;       // its sample rate, Hz
  float volume = 1.0f;
  bool preroll = false;  // the demonstration pre-roll is running
  bool mute = false;
};

// Queues the block's audio for the output; skipped during the pre-roll, when muted and when
// there is no stream. The FIFO keeps at most a quarter of a second, the newest samples.
void push_audio(AudioOutput& output, const AudioPush& push);

}  // namespace koral
