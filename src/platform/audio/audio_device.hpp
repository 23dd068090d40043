// Audio device layer: the sound cards of the default host, their capture and playback
// configurations, and running streams whose callbacks run on the layer's own thread.
//
// Nothing of the library underneath shows through this interface, and no exception leaves it:
// every failure is a message. Device records are snapshots taken at enumeration.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace koral {

enum class SampleFormat { i8, i16, i24, i32, f32, f64 };

// The format as the user reads it inside an error message.
std::string sample_format_name(SampleFormat format);

struct AudioDevice {
  unsigned id = 0;                     // position in the host's enumeration
  std::optional<std::string> name;     // nothing when the device could not be probed
  unsigned input_channels = 0;         // most channels it captures
  unsigned output_channels = 0;        // most channels it plays
  std::vector<unsigned> sample_rates;  // the discrete rates the host lists, ascending
  unsigned preferred_rate = 0;         // the host's own rate for the device, 0 when unknown
  std::vector<SampleFormat> formats;   // native formats
  bool is_default_input = false;
  bool is_default_output = false;

  bool captures() const { return name.has_value() && input_channels > 0; }
  bool plays() const { return name.has_value() && output_channels > 0; }
};

struct StreamConfig {
  unsigned channels = 0;
  unsigned sample_rate = 0;
  SampleFormat format = SampleFormat::f32;
};

// A supported capture configuration. The host lists single rates, so every range holds one
// rate (min_rate == max_rate).
struct ConfigRange {
  unsigned channels = 0;
  unsigned min_rate = 0;
  unsigned max_rate = 0;
  SampleFormat format = SampleFormat::f32;
};

// Every device of the default host, in the host's order.
Result<std::vector<AudioDevice>> audio_devices();
std::optional<AudioDevice> default_input_device();
std::optional<AudioDevice> default_output_device();

Result<std::vector<ConfigRange>> supported_input_configs(const AudioDevice& device);
Result<StreamConfig> default_input_config(const AudioDevice& device);
Result<StreamConfig> default_output_config(const AudioDevice& device);

// Data callbacks receive one device buffer of interleaved samples; error callbacks the
// layer's text of a failure that stopped the stream, once. Both run on the stream's own thread
// and must not throw (a throw is caught and stops the stream).
template <class S>
using CaptureFn = std::function<void(std::span<const S>)>;
template <class S>
using PlaybackFn = std::function<void(std::span<S>)>;
using StreamErrorFn = std::function<void(const std::string&)>;

// A stream that is open on a device: dropping it stops it and releases the device. The callbacks
// have ended once the destructor returns, unless the sound server does not answer: then the
// close goes on by itself, holding what the callbacks use, and the destructor returns after a
// quarter of a second. Opening, starting and the device lists give up after a second and a half
// with "il server audio non risponde" for the same reason.
class AudioStream {
 public:
  struct Core;
  explicit AudioStream(std::unique_ptr<Core> core);
  AudioStream(AudioStream&&) noexcept;
  AudioStream& operator=(AudioStream&&) noexcept;
  ~AudioStream();

  Status play();

  // True once the host reported a fatal error on the running stream, or a warning on every
  // one of many buffers in a row; the stream has then stopped itself rather than keep calling
  // back on a broken device.
  bool failed() const;
  // Why it failed, for the user; empty while it works.
  std::string failure() const;

  // The host's warnings on the running stream (an overrun, an underrun): counted, and the
  // blocks go on.
  std::uint64_t warnings() const;

  // What the host can report on the stream's thread.
  enum class HostReport { warning, error };
  // For tests: the host reports this on the stream's own thread just before its next buffer,
  // through the same path as its own reports.
  void inject_host_report(HostReport report, std::string text);

 private:
  std::shared_ptr<Core> core_;  // shared with a close that outlives the stream
};

// Sample types: std::int16_t, std::int32_t and float for capture; float and std::int16_t
// for playback. The buffer size is the device's choice.
template <class S>
Result<AudioStream> build_input_stream(const AudioDevice& device, unsigned channels,
                                       unsigned sample_rate, CaptureFn<S> data,
                                       StreamErrorFn error);
template <class S>
Result<AudioStream> build_output_stream(const AudioDevice& device, unsigned channels,
                                        unsigned sample_rate, PlaybackFn<S> data,
                                        StreamErrorFn error);

}  // namespace koral
