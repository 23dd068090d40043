/*
 * Carries the tuned channel's audio from the engine to the output device. push_audio resamples
 * each block to the device's rate and queues it in a FIFO shared with the stream, whose callback
 * takes samples out as the device asks for them. Opening finds a device, builds a stream for its
 * sample format and always yields an output, so a failure leaves a usable object without a stream
 * plus a message. The FIFO's lock is the meeting point of the two sides, and an empty queue plays
 * as silence.
 */
#include "engine/audio_output.hpp"

#include <algorithm>
#include <utility>

#include "platform/saturate.hpp"

namespace koral {

// The ring's size is always the last limit given, so the first push allocates it and later ones
// with the same limit reuse it.
void AudioFifo::push(std::span<const float> samples, std::size_t limit) {
  if (ring_.size() != limit) {
    // Only when the limit changes; keeps the newest samples that fit.
    std::vector<float> ring(limit);
    const std::size_t keep = std::min(count_, limit);
    for (std::size_t i = 0; i < keep; ++i) {
      // Copies the newest samples to the front in order. With a ring of 4, head 2, count 3 and a
      // new limit of 2, keep is 2 and slots 3 and 0 are copied. An empty old ring has count 0, so
      // the modulo by its size is never reached.
      ring[i] = ring_[(head_ + count_ - keep + i) % ring_.size()];
    }
    ring_ = std::move(ring);
    head_ = 0;
    count_ = keep;
  }
  // Without this the modulo below would divide by zero.
  if (limit == 0) return;
  if (samples.size() >= limit) {
    std::copy(samples.end() - static_cast<std::ptrdiff_t>(limit), samples.end(), ring_.begin());
    head_ = 0;
    count_ = limit;
    return;
  }
  for (float x : samples) {
    ring_[(head_ + count_) % limit] = x;
    // When full, the write slot is the head itself: the oldest sample has just been overwritten,
    // so the head moves on and the count stays.
    if (count_ == limit) {
      head_ = (head_ + 1) % limit;
    } else {
      ++count_;
    }
  }
}

float AudioFifo::pop() {
  // Also keeps an unallocated ring, whose size is 0, away from the modulo below.
  if (count_ == 0) return 0.0f;
  const float x = ring_[head_];
  head_ = (head_ + 1) % ring_.size();
  --count_;
  return x;
}

namespace {

template <class S, class Convert>
void fill_frames(const Shared<AudioFifo>& fifo, std::span<S> buffer, unsigned channels,
                 Convert convert) {
  // A channel count of 0 would leave the loop index standing still.
  const std::size_t width = std::max(channels, 1u);
  // One lock covers the whole buffer, so a push lands before or after it, never in the middle.
  fifo.with([&](AudioFifo& queue) {
    for (std::size_t i = 0; i < buffer.size(); i += width) {
      const S value = convert(queue.pop());
      // The end is clamped because the last frame may be incomplete.
      std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(i),
                buffer.begin() + static_cast<std::ptrdiff_t>(std::min(i + width, buffer.size())),
                value);
    }
  });
}

template <class S>
Result<AudioStream> build_output(const AudioDevice& device, const StreamConfig& config,
                                 const Shared<AudioFifo>& fifo,
                                 void (*callback)(const Shared<AudioFifo>&, std::span<S>,
                                                  unsigned)) {
  return build_output_stream<S>(
      device, config.channels, config.sample_rate,
      [fifo, channels = config.channels, callback](std::span<S> buffer) {
        callback(fifo, buffer, channels);
      },
      // A stream that fails stops itself; the engine sees it failed, says so and opens it again.
      [](const std::string&) {});
}

std::optional<AudioDevice> find_playback_device(const std::string& name) {
  auto devices = audio_devices();
  if (!devices) return std::nullopt;
  if (!name.empty()) {
    for (AudioDevice& d : devices.value()) {
      if (d.plays() && d.name == name) return std::move(d);
    }
  }
  // Reached for an empty name and also for one that matched no playing device.
  for (AudioDevice& d : devices.value()) {
    if (d.is_default_output) return std::move(d);
  }
  return std::nullopt;
}

}  // namespace

// Truncation is towards zero: 0.5 gives 16383.5 and so 16383, while 1.5 is limited to 32767.
std::int16_t audio_sample_i16(float x) { return saturate_trunc<std::int16_t>(x * 32767.0f); }

void audio_out_f32(const Shared<AudioFifo>& fifo, std::span<float> buffer, unsigned channels) {
  fill_frames(fifo, buffer, channels, [](float x) { return x; });
}

void audio_out_i16(const Shared<AudioFifo>& fifo, std::span<std::int16_t> buffer,
                   unsigned channels) {
  fill_frames(fifo, buffer, channels, &audio_sample_i16);
}

OpenedAudioOutput open_audio_output_on(const AudioDevice& device,
                                       const Result<StreamConfig>& config) {
  OpenedAudioOutput opened;
  AudioOutput& out = opened.output;
  if (!config) {
    opened.error = "Uscita audio: " + config.error();
    return opened;
  }
  // Set before the format check, so an output refused for its format still carries the device's
  // rate.
  out.sample_rate = config->sample_rate;
  if (config->format != SampleFormat::f32 && config->format != SampleFormat::i16) {
    opened.error = "Formato audio non supportato: " + sample_format_name(config->format);
    return opened;
  }
  auto stream = config->format == SampleFormat::f32
                    ? build_output<float>(device, config.value(), out.fifo, &audio_out_f32)
                    : build_output<std::int16_t>(device, config.value(), out.fifo, &audio_out_i16);
  if (!stream) {
    opened.error = "Uscita audio: " + stream.error();
    return opened;
  }
  // A stream that does not start stays open and silent; that is not reported.
  (void)stream->play();
  out.stream = std::move(stream.value());
  return opened;
}

OpenedAudioOutput open_audio_output(const std::string& device) {
  auto found = find_playback_device(device);
  if (!found) return OpenedAudioOutput{AudioOutput{}, "Nessuna uscita audio"};
  return open_audio_output_on(*found, default_output_config(*found));
}

void resample_audio(AudioOutput& output, std::span<const float> samples, double channel_rate,
                    float volume, std::vector<float>& out) {
  // Input samples advanced per output sample: 12000 Hz into 48000 Hz gives 0.25, so four outputs
  // per input, at positions 0, 0.25, 0.5 and 0.75.
  const double step = channel_rate / output.sample_rate;
  // A rate of 0 (or NaN) would never move the position and loop forever.
  if (!(step > 0.0)) return;
  double pos = output.resample_pos;
  float last = output.last_sample;
  for (float x : samples) {
    const float delta = x - last;
    while (pos < 1.0) {
      out.push_back((last + static_cast<float>(pos) * delta) * volume);
      pos += step;
    }
    // Makes the position relative to the next pair of samples. When the step exceeds 1 it can
    // still be 1 or more, and that input sample then emits nothing.
    pos -= 1.0;
    last = x;
  }
  output.resample_pos = pos;
  output.last_sample = last;
}

void push_audio(AudioOutput& output, const AudioPush& push) {
  // Samples already queued are left alone, so the callback plays them out after a mute.
  if (push.preroll || push.mute || !output.stream) return;
  std::vector<float> emitted;
  // Resampling happens before the lock is taken, so the callback waits only for the copy into the
  // ring.
  resample_audio(output, push.samples, push.channel_rate, push.volume, emitted);
  // At 48000 Hz this is 12000 samples.
  const auto limit = saturate_trunc<std::size_t>(output.sample_rate * 0.25);
  output.fifo.with([&](AudioFifo& fifo) { fifo.push(emitted, limit); });
}

}  // namespace koral
