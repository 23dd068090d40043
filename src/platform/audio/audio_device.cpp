#include "platform/audio/audio_device.hpp"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/leak_checks.hpp"

#if defined(KORAL_LEAK_CHECKS) && !defined(_WIN32)
// The library's PulseAudio host leaks a few small records at every enumeration; the leak
// checker should report ours, not those.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpulse.so\n"; }
#endif

namespace koral {

namespace {

#if defined(_WIN32)
constexpr RtAudio::Api HOST_API = RtAudio::WINDOWS_WASAPI;
#else
constexpr RtAudio::Api HOST_API = RtAudio::LINUX_PULSE;
#endif

struct FormatBit {
  RtAudioFormat bit;
  SampleFormat format;
};
// In the order of the host's format bits, which is the order the ranges are listed in.
constexpr std::array<FormatBit, 6> FORMAT_BITS{{{RTAUDIO_SINT8, SampleFormat::i8},
                                                {RTAUDIO_SINT16, SampleFormat::i16},
                                                {RTAUDIO_SINT24, SampleFormat::i24},
                                                {RTAUDIO_SINT32, SampleFormat::i32},
                                                {RTAUDIO_FLOAT32, SampleFormat::f32},
                                                {RTAUDIO_FLOAT64, SampleFormat::f64}}};

// The format a default configuration takes among the device's native ones.
constexpr std::array<SampleFormat, 6> DEFAULT_FORMAT_ORDER{SampleFormat::f32, SampleFormat::i32,
                                                           SampleFormat::i16, SampleFormat::i24,
                                                           SampleFormat::i8,  SampleFormat::f64};

std::string exception_text(const std::exception& e) {
  std::string text = e.what();
  return text.empty() ? std::string("errore del dispositivo audio") : text;
}

// A sound server that is stopped (not gone) answers no call: enumerating, opening and starting
// would wait for ever. Each of these calls runs on a thread of its own and is waited for this
// long at most, the wait for the host's turn included; after that it is left to end by itself,
// and what it gives then is dropped. A stream's close is waited for a shorter while, so that
// an end never waits on the server for more than about two seconds in all.
constexpr std::chrono::milliseconds HOST_WAIT{1500};
constexpr std::chrono::milliseconds CLOSE_WAIT{250};
constexpr const char* NO_ANSWER = "il server audio non risponde";

// The PulseAudio host keeps one device list for the whole process, shared by every host
// object; calls into the library from several threads (device lists on one, a stream opened
// on another) take turns. Callbacks never take one, and neither does closing a stream, which
// touches no device list. A turn is waited for at most HOST_WAIT (a mutex and a flag rather
// than a timed mutex, whose timed wait the thread sanitizer does not follow).
class HostTurn {
 public:
  // The turn, or nothing when another call has held it for the whole wait.
  static std::optional<HostTurn> take() {
    std::unique_lock<std::mutex> lock(turns().mutex);
    if (!turns().free.wait_for(lock, HOST_WAIT, [] { return !turns().taken; })) return {};
    turns().taken = true;
    return HostTurn();
  }
  HostTurn(HostTurn&& other) noexcept : held_(std::exchange(other.held_, false)) {}
  HostTurn& operator=(HostTurn&&) = delete;
  ~HostTurn() {
    if (!held_) return;
    {
      std::lock_guard<std::mutex> lock(turns().mutex);
      turns().taken = false;
    }
    turns().free.notify_one();
  }

 private:
  HostTurn() = default;
  struct Turns {
    std::mutex mutex;
    std::condition_variable free;
    bool taken = false;
  };
  // Never destroyed: a call given up on may end, and give its turn back, during the exit.
  static Turns& turns() {
    static Turns* t = new Turns;
    return *t;
  }
  bool held_ = true;
};

std::optional<HostTurn> host_turn() { return HostTurn::take(); }

// Calls given up on that have not ended yet. While one waits on the server the next ones give
// up at once: the server is known not to answer, and each would only wait for its turn.
std::atomic<int> calls_waiting_on_server{0};

template <class T>
Result<T> within_host_wait(const std::function<Result<T>()>& call) {
  if (calls_waiting_on_server.load() > 0) return Failure{NO_ANSWER};
  struct Waiting {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result<T>> result;
    bool given_up = false;
  };
  auto waiting = std::make_shared<Waiting>();
  try {
    std::thread([waiting, call] {
      Result<T> result = call();
      std::lock_guard<std::mutex> lock(waiting->mutex);
      if (waiting->given_up) {
        --calls_waiting_on_server;
        return;  // the result goes with this thread
      }
      waiting->result.emplace(std::move(result));
      waiting->done.notify_all();
    }).detach();
  } catch (const std::exception&) {
    return call();  // without a thread of its own the call is made here
  }
  std::unique_lock<std::mutex> lock(waiting->mutex);
  if (!waiting->done.wait_for(lock, HOST_WAIT, [&] { return waiting->result.has_value(); })) {
    waiting->given_up = true;
    ++calls_waiting_on_server;
    return Failure{NO_ANSWER};
  }
  return std::move(*waiting->result);
}

// One host object per enumeration and per stream: the library keeps one stream per object.
Result<std::unique_ptr<RtAudio>> make_host() {
  try {
    auto host = std::make_unique<RtAudio>(HOST_API);
    host->showWarnings(false);
    return host;
  } catch (const std::exception& e) {
    return Failure{exception_text(e)};
  }
}

AudioDevice device_from_info(unsigned id, const RtAudio::DeviceInfo& info) {
  AudioDevice device;
  device.id = id;
  if (!info.probed) return device;
  device.name = info.name;
  device.input_channels = info.inputChannels;
  device.output_channels = info.outputChannels;
  device.sample_rates = info.sampleRates;
  std::sort(device.sample_rates.begin(), device.sample_rates.end());
  device.preferred_rate = info.preferredSampleRate;
#if defined(_WIN32)
  // WASAPI's shared mode runs every device at the format the user set for it, and the library
  // offers the other rates by resampling: a capture at another rate would be resampled I/Q,
  // not the receiver's own band. Only the device's own rate is a real one.
  if (device.preferred_rate != 0) device.sample_rates = {device.preferred_rate};
#endif
  for (const FormatBit& f : FORMAT_BITS) {
    if ((info.nativeFormats & f.bit) != 0) device.formats.push_back(f.format);
  }
  device.is_default_input = info.isDefaultInput;
  device.is_default_output = info.isDefaultOutput;
  return device;
}

// Leaves exactly one device marked as the default of a direction. The host's own flag wins;
// then the index it reports, which it gives even when that device does not work in the
// direction (or when there is no device at all); then the first device that does.
template <class Flag, class Works>
void settle_default(std::vector<AudioDevice>& devices, unsigned reported, Flag flag, Works works) {
  AudioDevice* chosen = nullptr;
  for (AudioDevice& d : devices) {
    if (d.*flag && works(d) && chosen == nullptr) chosen = &d;
    d.*flag = false;
  }
  if (chosen == nullptr && reported < devices.size() && works(devices[reported])) {
    chosen = &devices[reported];
  }
  if (chosen == nullptr) {
    auto it = std::find_if(devices.begin(), devices.end(), works);
    if (it != devices.end()) chosen = &*it;
  }
  if (chosen != nullptr) chosen->*flag = true;
}

Result<std::vector<AudioDevice>> enumerate(RtAudio& host) {
  try {
    const unsigned count = host.getDeviceCount();
    std::vector<AudioDevice> devices;
    devices.reserve(count);
    for (unsigned id = 0; id < count; ++id) {
      try {
        devices.push_back(device_from_info(id, host.getDeviceInfo(id)));
      } catch (const std::exception&) {
        AudioDevice unreadable;
        unreadable.id = id;
        devices.push_back(unreadable);
      }
    }
    if (count == 0) return devices;
    settle_default(devices, host.getDefaultInputDevice(), &AudioDevice::is_default_input,
                   [](const AudioDevice& d) { return d.captures(); });
    settle_default(devices, host.getDefaultOutputDevice(), &AudioDevice::is_default_output,
                   [](const AudioDevice& d) { return d.plays(); });
    return devices;
  } catch (const std::exception& e) {
    return Failure{exception_text(e)};
  }
}

std::optional<AudioDevice> find_default(bool AudioDevice::*flag) {
  auto devices = audio_devices();
  if (!devices) return std::nullopt;
  for (AudioDevice& d : devices.value()) {
    if (d.*flag) return std::move(d);
  }
  return std::nullopt;
}

Result<StreamConfig> default_config(const AudioDevice& device, unsigned channels) {
  if (!device.name) return Failure{"dispositivo non interrogabile"};
  if (device.preferred_rate == 0) return Failure{"frequenza di campionamento predefinita ignota"};
  for (SampleFormat f : DEFAULT_FORMAT_ORDER) {
    if (std::find(device.formats.begin(), device.formats.end(), f) != device.formats.end()) {
      return StreamConfig{channels, device.preferred_rate, f};
    }
  }
  return Failure{"nessun formato di campionamento"};
}

template <class S>
constexpr RtAudioFormat host_format();
template <>
constexpr RtAudioFormat host_format<std::int16_t>() {
  return RTAUDIO_SINT16;
}
template <>
constexpr RtAudioFormat host_format<std::int32_t>() {
  return RTAUDIO_SINT32;
}
template <>
constexpr RtAudioFormat host_format<float>() {
  return RTAUDIO_FLOAT32;
}

// A host that warns on this many buffers in a row is broken, however it words it: the sound
// server gone, the host reports each failed read as a warning and calls back at full speed.
constexpr unsigned WARNINGS_IN_A_ROW = 20;

}  // namespace

struct AudioStream::Core {
  std::unique_ptr<RtAudio> host;
  bool input = true;
  std::size_t frame_bytes = 0;
  std::function<void(void* buffer, unsigned frames)> data;
  StreamErrorFn error;
  std::atomic<bool> failing{false};  // the failure is being reported, once
  std::atomic<bool> failed{false};   // set once `failure` is written
  std::string failure;
  std::atomic<std::uint64_t> warnings{0};
  // The stream's thread only: whether a warning came since the last buffer, and how many buffers
  // in a row had one.
  bool warned = false;
  unsigned warned_buffers = 0;
  // Reports injected by a test, handed over to the stream's thread.
  std::mutex injected_mutex;
  std::vector<std::pair<HostReport, std::string>> injected;
  std::atomic<bool> any_injected{false};
};

namespace {

// The host's error callback carries no pointer of ours. On a stream's thread it belongs to
// the stream whose data callback runs there; on a caller's thread, to the call in progress.
thread_local AudioStream::Core* t_stream = nullptr;
thread_local std::string* t_call_error = nullptr;

// Collects what the host reports during one call on the caller's thread. With an error
// callback in place the host reports some failures there instead of throwing.
class CallScope {
 public:
  CallScope() : previous_(t_call_error) { t_call_error = &error_; }
  ~CallScope() { t_call_error = previous_; }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  std::string* previous_;
};

// Marks the stream failed and tells its owner, once. The data callback then stops it: a broken
// stream keeps calling back at full speed.
void fail_stream(AudioStream::Core& core, const std::string& text) noexcept {
  if (core.failing.exchange(true)) return;
  try {
    core.failure = text.empty() ? std::string("errore del dispositivo audio") : text;
  } catch (...) {
  }
  core.failed.store(true, std::memory_order_release);
  if (!core.error) return;
  try {
    core.error(core.failure);
  } catch (...) {
  }
}

// The text of a stream that warned on every buffer for too long.
constexpr const char* NOT_ANSWERING = "il dispositivo non risponde più";
// The text of a data callback that threw.
constexpr const char* CALLBACK_FAILED = "errore nella richiamata del flusso";

void on_host_error(RtAudioError::Type type, const std::string& text) {
  const bool warning = type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING;
  if (t_call_error != nullptr) {
    if (!warning && t_call_error->empty()) {
      *t_call_error = text.empty() ? std::string("errore del dispositivo audio") : text;
    }
    return;
  }
  AudioStream::Core* core = t_stream;
  if (core == nullptr) return;
  if (!warning) {
    fail_stream(*core, text);
    return;
  }
  core->warnings.fetch_add(1, std::memory_order_relaxed);
  core->warned = true;
}

void deliver_injected(AudioStream::Core& core) {
  if (!core.any_injected.load()) return;
  std::vector<std::pair<AudioStream::HostReport, std::string>> reports;
  {
    std::lock_guard<std::mutex> lock(core.injected_mutex);
    reports.swap(core.injected);
    core.any_injected.store(false);
  }
  for (const auto& [report, text] : reports) {
    on_host_error(report == AudioStream::HostReport::warning ? RtAudioError::WARNING
                                                             : RtAudioError::SYSTEM_ERROR,
                  text);
  }
}

// Counts the buffers in a row that came after a warning; too many make the stream fail.
void judge_warnings(AudioStream::Core& core) {
  if (!core.warned) {
    core.warned_buffers = 0;
    return;
  }
  core.warned = false;
  if (++core.warned_buffers >= WARNINGS_IN_A_ROW) fail_stream(core, NOT_ANSWERING);
}

int on_host_data(void* output, void* input, unsigned frames, double /*time*/,
                 RtAudioStreamStatus /*status*/, void* user) {
  auto* core = static_cast<AudioStream::Core*>(user);
  t_stream = core;
  try {
    deliver_injected(*core);
    judge_warnings(*core);
  } catch (...) {
    fail_stream(*core, CALLBACK_FAILED);
  }
  void* buffer = core->input ? input : output;
  if (!core->failing.load()) {
    try {
      if (buffer != nullptr) core->data(buffer, frames);
      return 0;
    } catch (...) {
      fail_stream(*core, CALLBACK_FAILED);
    }
  }
  if (output != nullptr) std::memset(output, 0, core->frame_bytes * frames);
  return 2;  // abort at once
}

Result<AudioStream> open_stream_now(const AudioDevice& device, bool input, unsigned channels,
                                    unsigned sample_rate, RtAudioFormat format,
                                    std::size_t sample_bytes,
                                    std::function<void(void*, unsigned)> data,
                                    StreamErrorFn error) {
  if (!device.name) return Failure{"dispositivo non interrogabile"};
  if (channels == 0) return Failure{"nessun canale richiesto"};
  auto host = make_host();
  if (!host) return Failure{host.error()};
  auto core = std::make_unique<AudioStream::Core>();
  core->host = std::move(host.value());
  core->input = input;
  core->frame_bytes = sample_bytes * channels;
  core->data = std::move(data);
  core->error = std::move(error);

  CallScope scope;
  const auto turn = host_turn();
  if (!turn) return Failure{NO_ANSWER};
  try {
    // The device list of a fresh host object is empty until it is enumerated; checking the
    // name also catches a device list that changed since the caller's enumeration.
    const unsigned count = core->host->getDeviceCount();
    if (device.id >= count || core->host->getDeviceInfo(device.id).name != *device.name) {
      return Failure{"dispositivo non più disponibile: " + *device.name};
    }
    RtAudio::StreamParameters params;
    params.deviceId = device.id;
    params.nChannels = channels;
    params.firstChannel = 0;
    RtAudio::StreamOptions options;
    options.streamName = "KORALDEMIN";
    unsigned buffer_frames = std::max(64u, sample_rate / 100);
    core->host->openStream(input ? nullptr : &params, input ? &params : nullptr, format,
                           sample_rate, &buffer_frames, &on_host_data, core.get(), &options,
                           &on_host_error);
  } catch (const std::exception& e) {
    return Failure{exception_text(e)};
  }
  if (!scope.error().empty()) return Failure{scope.error()};
  if (!core->host->isStreamOpen()) return Failure{"flusso audio non aperto"};
  return AudioStream(std::move(core));
}

Result<AudioStream> open_stream(const AudioDevice& device, bool input, unsigned channels,
                                unsigned sample_rate, RtAudioFormat format,
                                std::size_t sample_bytes, std::function<void(void*, unsigned)> data,
                                StreamErrorFn error) {
  return within_host_wait<AudioStream>([=] {
    return open_stream_now(device, input, channels, sample_rate, format, sample_bytes, data, error);
  });
}

// Stops and closes the stream; closing joins the stream's thread, so no callback runs once this
// returns.
void close_core(AudioStream::Core& core) noexcept {
  CallScope scope;
  try {
    if (core.host->isStreamRunning()) core.host->abortStream();
    if (core.host->isStreamOpen()) core.host->closeStream();
  } catch (...) {
  }
}

}  // namespace

std::string sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::i8:
      return "intero a 8 bit";
    case SampleFormat::i16:
      return "intero a 16 bit";
    case SampleFormat::i24:
      return "intero a 24 bit";
    case SampleFormat::i32:
      return "intero a 32 bit";
    case SampleFormat::f32:
      return "virgola mobile a 32 bit";
    case SampleFormat::f64:
      return "virgola mobile a 64 bit";
  }
  return "sconosciuto";
}

Result<std::vector<AudioDevice>> audio_devices() {
  return within_host_wait<std::vector<AudioDevice>>([]() -> Result<std::vector<AudioDevice>> {
    const auto turn = host_turn();
    if (!turn) return Failure{NO_ANSWER};
    auto host = make_host();
    if (!host) return Failure{host.error()};
    return enumerate(*host.value());
  });
}

std::optional<AudioDevice> default_input_device() {
  return find_default(&AudioDevice::is_default_input);
}

std::optional<AudioDevice> default_output_device() {
  return find_default(&AudioDevice::is_default_output);
}

Result<std::vector<ConfigRange>> supported_input_configs(const AudioDevice& device) {
  if (!device.name) return Failure{"dispositivo non interrogabile"};
  std::vector<ConfigRange> ranges;
  if (device.input_channels == 0) return ranges;
  for (SampleFormat f : device.formats) {
    for (unsigned rate : device.sample_rates) {
      ranges.push_back({device.input_channels, rate, rate, f});
    }
  }
  return ranges;
}

Result<StreamConfig> default_input_config(const AudioDevice& device) {
  return default_config(device, device.input_channels);
}

Result<StreamConfig> default_output_config(const AudioDevice& device) {
  return default_config(device, device.output_channels);
}

AudioStream::AudioStream(std::unique_ptr<Core> core) : core_(std::move(core)) {}
AudioStream::AudioStream(AudioStream&&) noexcept = default;

AudioStream& AudioStream::operator=(AudioStream&& other) noexcept {
  if (this != &other) {
    AudioStream old(std::move(*this));
    core_ = std::move(other.core_);
  }
  return *this;
}

AudioStream::~AudioStream() {
  if (!core_) return;
  // A stopped sound server keeps the stream's thread, and so the close, waiting on it: the close
  // runs on a thread of its own, which holds the stream (and what its callbacks use) until it
  // is done, and is waited for only a short while.
  struct Closing {
    std::mutex mutex;
    std::condition_variable done;
    bool closed = false;
  };
  auto closing = std::make_shared<Closing>();
  std::shared_ptr<Core> core = std::move(core_);
  try {
    std::thread([core, closing] {
      close_core(*core);
      std::lock_guard<std::mutex> lock(closing->mutex);
      closing->closed = true;
      closing->done.notify_all();
    }).detach();
  } catch (...) {
    close_core(*core);
    return;
  }
  std::unique_lock<std::mutex> lock(closing->mutex);
  closing->done.wait_for(lock, CLOSE_WAIT, [&] { return closing->closed; });
}

Status AudioStream::play() {
  if (!core_) return Failure{"flusso audio chiuso"};
  std::shared_ptr<Core> core = core_;
  return within_host_wait<Done>([core]() -> Status {
    CallScope scope;
    const auto turn = host_turn();
    if (!turn) return Failure{NO_ANSWER};
    try {
      core->host->startStream();
    } catch (const std::exception& e) {
      return Failure{exception_text(e)};
    }
    if (!scope.error().empty()) return Failure{scope.error()};
    return Done{};
  });
}

bool AudioStream::failed() const { return core_ && core_->failed.load(std::memory_order_acquire); }

std::string AudioStream::failure() const {
  if (!failed()) return {};
  return core_->failure;
}

std::uint64_t AudioStream::warnings() const {
  return core_ ? core_->warnings.load(std::memory_order_relaxed) : 0;
}

void AudioStream::inject_host_report(HostReport report, std::string text) {
  if (!core_) return;
  std::lock_guard<std::mutex> lock(core_->injected_mutex);
  core_->injected.emplace_back(report, std::move(text));
  core_->any_injected.store(true);
}

template <class S>
Result<AudioStream> build_input_stream(const AudioDevice& device, unsigned channels,
                                       unsigned sample_rate, CaptureFn<S> data,
                                       StreamErrorFn error) {
  auto adapter = [fn = std::move(data), channels](void* buffer, unsigned frames) {
    fn(std::span<const S>(static_cast<const S*>(buffer), std::size_t{frames} * channels));
  };
  return open_stream(device, true, channels, sample_rate, host_format<S>(), sizeof(S),
                     std::move(adapter), std::move(error));
}

template <class S>
Result<AudioStream> build_output_stream(const AudioDevice& device, unsigned channels,
                                        unsigned sample_rate, PlaybackFn<S> data,
                                        StreamErrorFn error) {
  auto adapter = [fn = std::move(data), channels](void* buffer, unsigned frames) {
    fn(std::span<S>(static_cast<S*>(buffer), std::size_t{frames} * channels));
  };
  return open_stream(device, false, channels, sample_rate, host_format<S>(), sizeof(S),
                     std::move(adapter), std::move(error));
}

template Result<AudioStream> build_input_stream<std::int16_t>(const AudioDevice&, unsigned,
                                                              unsigned, CaptureFn<std::int16_t>,
                                                              StreamErrorFn);
template Result<AudioStream> build_input_stream<std::int32_t>(const AudioDevice&, unsigned,
                                                              unsigned, CaptureFn<std::int32_t>,
                                                              StreamErrorFn);
template Result<AudioStream> build_input_stream<float>(const AudioDevice&, unsigned, unsigned,
                                                       CaptureFn<float>, StreamErrorFn);
template Result<AudioStream> build_output_stream<float>(const AudioDevice&, unsigned, unsigned,
                                                        PlaybackFn<float>, StreamErrorFn);
template Result<AudioStream> build_output_stream<std::int16_t>(const AudioDevice&, unsigned,
                                                               unsigned, PlaybackFn<std::int16_t>,
                                                               StreamErrorFn);

}  // namespace koral
