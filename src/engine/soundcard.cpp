/*
 * Opens a sound card as an I/Q source and turns its interleaved frames into blocks of complex
 * samples. Opening runs from the configured device name to a device, then to a stream
 * configuration, then to a playing stream whose sample format selects the conversion. From then on
 * the stream's callback converts what it is given and sends it into a channel, whose receiving end
 * goes back to the caller together with the stream. Steps that fail return a message instead of an
 * input.
 */
#include "engine/soundcard.hpp"

#include <utility>

namespace koral {

namespace {

template <class S, class Scale>
IqBlock frames_to_iq(std::span<const S> samples, unsigned channels, bool iq_swap, Scale scale) {
  if (channels == 0) return {};
  const std::size_t width = channels;
  // Rounds up, so a cut-off last frame still gives a sample: 5 values in 2 channels make (5 + 1) /
  // 2 = 3 samples, the last with 0 as its second part. The first read of a frame therefore stays
  // inside `samples`.
  IqBlock block((samples.size() + width - 1) / width);
  const bool second = width >= 2;
  std::size_t i = 0;
  for (IqSample& out : block) {
    const float a = scale(samples[i]);
    // Mono input also gets 0 here, never the next frame's value.
    const float b = second && i + 1 < samples.size() ? scale(samples[i + 1]) : 0.0f;
    out = iq_swap ? IqSample(b, a) : IqSample(a, b);
    i += width;
  }
  return block;
}

// Full scale maps to -1..1: -32768 gives -1.0 and 16384 gives 0.5.
constexpr float TWO_POW_MINUS_15 = 1.0f / 32768.0f;
constexpr float TWO_POW_MINUS_31 = 1.0f / 2147483648.0f;

void send_block(const CaptureState& state, IqBlock block) {
  // A failed send means the engine has let go of the source: the block is simply dropped.
  (void)state.sender.send(std::move(block));
}

// S must be the type that config.format names, since it fixes both the stream's samples and the
// callback that reads them.
template <class S>
Result<SoundcardInput> start_with(const AudioDevice& device, const StreamConfig& config,
                                  std::string description, double lo_hz, bool iq_swap,
                                  void (*callback)(const CaptureState&, std::span<const S>)) {
  // The sender moves into the stream's callback and the receiver into the result, so each end has
  // one owner.
  auto [sender, receiver] = make_channel<IqBlock>();
  CaptureState state{std::move(sender), config.channels, iq_swap};
  auto stream = build_input_stream<S>(
      device, config.channels, config.sample_rate,
      [state = std::move(state), callback](std::span<const S> samples) {
        callback(state, samples);
      },
      // A stream that fails stops itself; the engine sees it failed, says so and opens it again.
      [](const std::string&) {});
  if (!stream) return Failure{"Ingresso: " + stream.error()};
  if (auto played = stream->play(); !played) return Failure{"Ingresso: " + played.error()};
  return SoundcardInput{std::move(receiver), std::move(stream.value()), config.sample_rate, lo_hz,
                        std::move(description)};
}

std::optional<AudioDevice> find_capture_device(const std::string& input_device) {
  if (input_device.empty()) return default_input_device();
  auto devices = audio_devices();
  if (!devices) return std::nullopt;
  for (AudioDevice& d : devices.value()) {
    // The name must match exactly; of several capture devices with the same name, the first listed
    // wins.
    if (d.captures() && d.name == input_device) return std::move(d);
  }
  return std::nullopt;
}

}  // namespace

IqBlock frames_to_iq_f32(std::span<const float> samples, unsigned channels, bool iq_swap) {
  return frames_to_iq(samples, channels, iq_swap, [](float s) { return s; });
}

IqBlock frames_to_iq_i32(std::span<const std::int32_t> samples, unsigned channels, bool iq_swap) {
  return frames_to_iq(samples, channels, iq_swap,
                      [](std::int32_t s) { return static_cast<float>(s) * TWO_POW_MINUS_31; });
}

IqBlock frames_to_iq_i16(std::span<const std::int16_t> samples, unsigned channels, bool iq_swap) {
  return frames_to_iq(samples, channels, iq_swap,
                      [](std::int16_t s) { return static_cast<float>(s) * TWO_POW_MINUS_15; });
}

void iq_in_f32(const CaptureState& state, std::span<const float> samples) {
  send_block(state, frames_to_iq_f32(samples, state.channels, state.iq_swap));
}

void iq_in_i32(const CaptureState& state, std::span<const std::int32_t> samples) {
  send_block(state, frames_to_iq_i32(samples, state.channels, state.iq_swap));
}

void iq_in_i16(const CaptureState& state, std::span<const std::int16_t> samples) {
  send_block(state, frames_to_iq_i16(samples, state.channels, state.iq_swap));
}

// The first range with two or more channels that includes the rate wins, limits included, and
// keeps its own channel count and format. Otherwise, or when the ranges could not be read, the
// device's default applies, whose rate may differ from the one asked for.
Result<StreamConfig> choose_capture_config(const Result<std::vector<ConfigRange>>& ranges,
                                           const Result<StreamConfig>& default_config,
                                           std::uint32_t sample_rate) {
  if (ranges) {
    for (const ConfigRange& r : ranges.value()) {
      if (r.channels >= 2 && r.min_rate <= sample_rate && sample_rate <= r.max_rate) {
        return StreamConfig{r.channels, sample_rate, r.format};
      }
    }
  }
  if (!default_config) return Failure{"Ingresso: " + default_config.error()};
  // Every frame needs at least one sample; a configuration without channels is unusable.
  if (default_config->channels == 0) return Failure{"Ingresso: configurazione senza canali"};
  return default_config.value();
}

// The rate in the description is cut to whole kHz, so 44100 shows as 44. It comes from the
// configuration, as does the rate in the result.
Result<SoundcardInput> start_soundcard_input(const AudioDevice& device, const StreamConfig& config,
                                             const std::string& input_device, double lo_hz,
                                             bool iq_swap) {
  // The configured text, not the device's reported name.
  std::string description = "Scheda audio I/Q " +
                            (input_device.empty() ? std::string("predefinita") : input_device) +
                            " \u2013 " + std::to_string(config.sample_rate / 1000) + " kHz";
  switch (config.format) {
    case SampleFormat::i16:
      return start_with<std::int16_t>(device, config, std::move(description), lo_hz, iq_swap,
                                      &iq_in_i16);
    case SampleFormat::i32:
      return start_with<std::int32_t>(device, config, std::move(description), lo_hz, iq_swap,
                                      &iq_in_i32);
    case SampleFormat::f32:
      return start_with<float>(device, config, std::move(description), lo_hz, iq_swap, &iq_in_f32);
    default:
      return Failure{"Formato di ingresso non supportato: " + sample_format_name(config.format)};
  }
}

Result<SoundcardInput> open_soundcard_input(const std::string& input_device,
                                            std::uint32_t sample_rate, double lo_hz, bool iq_swap) {
  auto device = find_capture_device(input_device);
  if (!device) return Failure{"Scheda audio di ingresso non trovata"};
  auto config = choose_capture_config(supported_input_configs(*device),
                                      default_input_config(*device), sample_rate);
  if (!config) return Failure{config.error()};
  return start_soundcard_input(*device, config.value(), input_device, lo_hz, iq_swap);
}

// A device that both captures and plays appears in both lists. If the devices cannot be listed,
// both stay empty and no error is reported.
DeviceLists list_audio_devices() {
  DeviceLists lists;
  auto devices = audio_devices();
  if (!devices) return lists;
  for (const AudioDevice& d : devices.value()) {
    if (d.captures()) lists.inputs.push_back(*d.name);
  }
  for (const AudioDevice& d : devices.value()) {
    if (d.plays()) lists.outputs.push_back(*d.name);
  }
  return lists;
}

std::optional<std::string> device_name(const AudioDevice& device) { return device.name; }

}  // namespace koral
