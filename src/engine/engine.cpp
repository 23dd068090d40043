#include "engine/engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "engine/audio_output.hpp"
#include "engine/call_list.hpp"
#include "engine/pipeline.hpp"
#include "engine/snapshots.hpp"
#include "platform/background.hpp"
#include "platform/path_text.hpp"
#include "platform/saturate.hpp"
#include "platform/system_error.hpp"
#include "platform/thread_name.hpp"
#include "platform/utc.hpp"
#include "platform/utf8.hpp"
#include "wav/wav_writer.hpp"

namespace koral {

namespace {

using std::chrono::milliseconds;

constexpr MonoDuration IDLE_SLEEP = milliseconds(30);
constexpr MonoDuration LIVE_WAIT = milliseconds(200);
constexpr MonoDuration PUBLISH_PERIOD = milliseconds(100);

// Before the reason a recording ended on: a write that failed, a file that could not be made.
constexpr std::string_view RECORDING_CUT = "Registrazione interrotta: ";

// A live stream that stopped (the sound server gone, a device unplugged) is shown with these
// before its reason, and opened again this often, off the engine thread, until it works.
constexpr std::string_view CAPTURE_CUT = "Ingresso interrotto: ";
constexpr std::string_view OUTPUT_CUT = "Uscita audio interrotta: ";
constexpr MonoDuration STREAM_RETRY = std::chrono::seconds(3);

// The memory a Start may claim for one source, and what the buffers that grow with the rate
// take per hertz: the block, a live source's catch-up bite, the recorder's bytes of a bite and
// the pipeline's own sample buffers.
constexpr double ENGINE_MEMORY_LIMIT_MIB = 512.0;
constexpr double ENGINE_BYTES_PER_HZ = 8.0;

double engine_memory_bytes(double sample_rate) {
  const double ring = static_cast<double>(waterfall_size(sample_rate)) * WATERFALL_ROWS;
  return ring + ENGINE_BYTES_PER_HZ * sample_rate;
}

std::string format_hz(double hz) {
  if (!std::isfinite(hz)) return std::to_string(hz);
  return std::to_string(saturate_round<std::int64_t>(hz)) + " Hz";
}

// A block of one loop pass; `preparing` when it belongs to the demonstration pre-roll.
struct TakenBlock {
  IqBlock samples;
  bool preparing = false;
};

// What a full publication writes, prepared before the lock is taken so that the hold itself
// only copies numbers and swaps buffers: it cannot fail, and it stays short.
// Where a played file stands and how it plays.
struct PlayedFile {
  double progress = 0.0;
  bool paused = false;
  bool looping = false;
  bool iq_swap = false;
  std::optional<std::string> clock_text{};
};

PlayedFile played_file(const FileSource& file) {
  const WavReader& r = file.reader;
  return PlayedFile{.progress = static_cast<double>(r.position) /
                                static_cast<double>(std::max<std::uint64_t>(r.total_frames, 1)),
                    .paused = file.paused,
                    .looping = file.looping,
                    .iq_swap = file.iq_swap,
                    .clock_text = playback_clock(file.info, r.position, r.sample_rate)};
}

void apply_played_file(FileInfo& f, PlayedFile& p) {
  f.progress = p.progress;
  f.paused = p.paused;
  f.looping = p.looping;
  f.iq_swap = p.iq_swap;
  f.clock_text.swap(p.clock_text);
}

struct FullPublication {
  std::string status;
  std::vector<CallEntry> calls;
  std::optional<RecordingInfo> recording{};
  std::optional<PlayedFile> file{};  // when the source is a played file
};

// A source whose rate the pipeline cannot run, or whose buffers would need more memory than is
// sensible, gives a message; the waterfall ring of a 2-MHz recording (128 MiB) is fine.
std::optional<std::string> refuse_rate(double sample_rate) {
  if (!(sample_rate >= 1.0) || !std::isfinite(sample_rate)) {
    return "Frequenza di campionamento non utilizzabile: " + format_hz(sample_rate);
  }
  const double mib = engine_memory_bytes(sample_rate) / 1048576.0;
  if (mib <= ENGINE_MEMORY_LIMIT_MIB) return std::nullopt;
  return "Frequenza di campionamento troppo alta: " + format_hz(sample_rate) + " (servirebbero " +
         std::to_string(saturate_round<std::int64_t>(mib)) + " MiB di memoria)";
}

class Engine {
 public:
  Engine(SharedEngineState state, SharedEngineParams params, CommandReceiver commands,
         EngineOptions options)
      : state_(std::move(state)),
        params_(std::move(params)),
        commands_(std::move(commands)),
        options_(std::move(options)) {}

  void start(const std::string& output_device);
  // Loop passes until the command channel closes.
  void run();
  void shutdown();
  void report_failure(const char* what) noexcept;

 private:
  // Runs one step of the loop; a failure inside it is reported and the engine recovers. False
  // after a failure.
  template <class F>
  bool guarded(F&& step) noexcept;
  void recover(const char* what) noexcept;
  void pass();
  void handle_guarded(EngineCommand& command);
  MonoTime now() const { return options_.clock.now(); }
  void sleep(MonoDuration d) const { options_.clock.sleep(d); }

  // False once the channel is closed.
  bool take_commands();
  void handle(cmd::Start& c);
  void handle(cmd::ClearLabels& c);
  void handle(cmd::Seek& c);
  void handle(cmd::Pause& c);
  void handle(cmd::Loop& c);
  void handle(cmd::SwapIq& c);
  void handle(cmd::StartRecording& c);
  void handle(cmd::StopRecording& c);
  void handle(cmd::SetOutputDevice& c);
  void handle(cmd::SetCenter& c);

  // The source a Start opened becomes the running one, with a new pipeline; `counted` when a
  // Start command asked for it.
  void take_source(OpenedSource& o, const StartParams& params, bool counted);
  // Live streams that stopped are shown and opened again every few seconds, off the engine
  // thread, until they work.
  void tend_streams();
  void tend_output();
  void tend_capture();
  void take_reopened_capture(OpenedSource& o, const StartParams& params);
  void forget_lost_capture();

  void stopped_pass();
  std::optional<TakenBlock> take_block(std::size_t n);
  std::optional<TakenBlock> take_demo_block(DemoSource& demo, std::size_t n);
  std::optional<TakenBlock> take_file_block(FileSource& file, std::size_t n);
  void end_of_file(const WavReader& reader);
  void publish_played_file(const FileSource& file);
  void process(TakenBlock& block);
  void publish(bool preparing);
  FullPublication prepare_full_publication(bool preparing);

  void set_status(std::string_view text, std::optional<bool> receiving);
  // Finalises a running recording; a failure means its end did not reach the disk.
  Status stop_recorder();
  // A recording that ended on a failure: the reason is shown, the recording line goes.
  void recording_cut(const std::string& reason);
  void follow_recording();
  // Publishes the name of the file being written when it is a new one.
  void note_recording_file();

  SharedEngineState state_;
  SharedEngineParams params_;
  CommandReceiver commands_;
  EngineOptions options_;

  AudioOutput audio_;
  CallMap saved_calls_;
  ActiveSource source_;
  std::optional<Pipeline> pipeline_;
  std::optional<WavWriter> recorder_;
  std::optional<RecordingSpec> recording_spec_;
  std::int64_t recording_qrg_ = 0;    // the centre the current recording file names
  std::filesystem::path noted_file_;  // the recording file last published
  MonoTime last_publish_{};
  float load_ = 0.0f;
  std::string output_device_;  // the output asked for, for opening it again
  BackgroundResult<OpenedAudioOutput> output_reopen_;
  MonoTime output_retry_at_{};
  BackgroundResult<Result<OpenedSource>> capture_reopen_;
  MonoTime capture_retry_at_{};
  std::optional<std::string> capture_lost_;  // shown while the capture stream is gone
  EngineParams params_copy_;
};

void Engine::start(const std::string& output_device) {
  output_device_ = output_device;
  output_retry_at_ = now() + STREAM_RETRY;
  OpenedAudioOutput opened = open_audio_output(output_device);
  audio_ = std::move(opened.output);
  state_.with([&](EngineState& s) {
    s.audio_ok = !opened.error.has_value();
    s.audio_error.swap(opened.error);
  });
  last_publish_ = now();
  load_ = 0.0f;
  if (!options_.skip_calls) saved_calls_ = load_calls(options_.calls_file);
}

void Engine::run() {
  for (;;) {
    if (!take_commands()) return;
    // A failure ends the source and the pass, never the loop: the next commands are taken.
    if (!guarded([&] { pass(); })) sleep(IDLE_SLEEP);
  }
}

void Engine::pass() {
  tend_streams();
  params_.with([&](const EngineParams& p) { params_copy_ = p; });
  if (!pipeline_) {
    sleep(IDLE_SLEEP);
    return;
  }
  if (!params_copy_.running) {
    stopped_pass();
    return;
  }
  std::optional<TakenBlock> block = take_block(block_length(pipeline_->sample_rate));
  if (block) process(*block);
}

bool Engine::take_commands() {
  for (;;) {
    EngineCommand command;
    switch (commands_.try_recv(command)) {
      case RecvStatus::item:
        handle_guarded(command);
        break;
      case RecvStatus::empty:
        return true;
      case RecvStatus::closed:
        return false;
    }
  }
}

void Engine::handle_guarded(EngineCommand& command) {
  // A Start or SetCenter that fails part-way still counts as taken, once, or the user interface
  // would wait for it for ever.
  const bool counted = std::holds_alternative<cmd::Start>(command) ||
                       std::holds_alternative<cmd::SetCenter>(command);
  const std::uint64_t before =
      counted ? state_.with([](const EngineState& s) { return s.starts_taken; }) : 0;
  if (guarded([&] { std::visit([this](auto& c) { handle(c); }, command); }) || !counted) return;
  state_.with([&](EngineState& s) {
    if (s.starts_taken == before) ++s.starts_taken;
  });
}

template <class F>
bool Engine::guarded(F&& step) noexcept {
  try {
    step();
    return true;
  } catch (const std::bad_alloc&) {
    recover("memoria insufficiente");
  } catch (const std::system_error& e) {
    // The file system's and the streams' failures, in the words the user reads elsewhere.
    recover(system_error_text(e.code()).c_str());
  } catch (const std::exception& e) {
    recover(e.what());
  } catch (...) {
    recover("eccezione sconosciuta");
  }
  return false;
}

// The source and the pipeline may have failed half-way through a change: both go, a running
// recording is finalised, and the call map is kept for the next source where it can be.
void Engine::recover(const char* what) noexcept {
  try {
    (void)stop_recorder();
  } catch (...) {
    recorder_.reset();
    recording_spec_.reset();
  }
  try {
    if (pipeline_) {
      for (auto& [call, entry] : pipeline_->calls) saved_calls_.insert_or_assign(call, entry);
    }
  } catch (...) {
  }
  pipeline_.reset();
  source_ = std::monostate{};
  forget_lost_capture();
  report_failure(what);
}

void Engine::shutdown() {
  (void)stop_recorder();  // nobody is left to be told
  saved_calls_.clear();
  pipeline_.reset();
  source_ = std::monostate{};
  audio_.stream.reset();
  audio_ = AudioOutput{};
}

void Engine::report_failure(const char* what) noexcept {
  try {
    std::string message = std::string("Errore interno del motore: ") + what;
    state_.with([&](EngineState& s) {
      s.error = std::move(message);
      s.receiving = false;
      s.source_started = false;
      s.recording.reset();
    });
  } catch (...) {
    // Out of memory even for the message: the state shows the last one.
  }
}

void Engine::set_status(std::string_view text, std::optional<bool> receiving) {
  std::string status(text);
  state_.with([&](EngineState& s) {
    s.status.swap(status);
    if (receiving) s.receiving = *receiving;
  });
}

// ---- commands ----

void Engine::handle(cmd::Start& c) {
  if (pipeline_) {
    for (auto& [call, entry] : pipeline_->calls)
      saved_calls_.insert_or_assign(call, std::move(entry));
    pipeline_.reset();
  }
  source_ = std::monostate{};
  forget_lost_capture();

  Result<OpenedSource> opened = options_.open_source(c.params);
  if (!opened) {
    std::string message = opened.error();
    state_.with([&](EngineState& s) {
      s.error = std::move(message);
      s.receiving = false;
      s.source_started = false;
      ++s.starts_taken;
    });
    return;
  }
  take_source(opened.value(), c.params, true);
}

void Engine::take_source(OpenedSource& o, const StartParams& params, bool counted) {
  const std::uint64_t taken = counted ? 1 : 0;
  if (std::optional<std::string> refused = refuse_rate(o.sample_rate)) {
    state_.with([&](EngineState& s) {
      s.error = std::move(*refused);
      s.receiving = false;
      s.source_started = false;
      s.starts_taken += taken;
    });
    return;  // the new source closes here, before anything of its size is allocated
  }
  const float filter_bw = params_.with([](const EngineParams& p) { return p.filter_bw; });
  source_ = std::move(o.source);
  if (PacingClock* clock = pacing_clock(source_)) restart_clock(*clock, now());
  Pipeline pipeline = pipeline_new(o.sample_rate, o.centre_hz, filter_bw);
  pipeline.calls = std::move(saved_calls_);
  saved_calls_.clear();
  if (std::holds_alternative<DemoSource>(source_)) {
    pipeline.preroll_samples =
        saturate_trunc<std::uint64_t>(static_cast<double>(params.preroll_secs) * o.sample_rate);
  }
  pipeline_ = std::move(pipeline);

  // The ring takes the width of the pipeline's rows; it is allocated here and only swapped in
  // under the lock, together with the rest of the new geometry.
  const std::uint64_t width = pipeline_->display.size();
  FreshRing fresh = fresh_ring(width);
  state_.with([&](EngineState& s) {
    s.sample_rate = o.sample_rate;
    s.centre_hz = o.centre_hz;
    s.hz_per_bin = o.sample_rate / static_cast<double>(width);
    reset_ring(s, fresh);
    s.error.reset();
    s.receiving = true;
    s.source_label.swap(o.description);
    s.file_info.swap(o.file_info);
    s.source_started = true;
    s.starts_taken += taken;
  });
  follow_recording();
}

// ---- live streams that stopped ----

void Engine::tend_streams() {
  tend_output();
  tend_capture();
}

void Engine::tend_output() {
  if (audio_.stream && audio_.stream->failed()) {
    std::string message = std::string(OUTPUT_CUT) + audio_.stream->failure();
    audio_.stream.reset();
    state_.with([&](EngineState& s) {
      s.audio_ok = false;
      s.audio_error = std::move(message);
    });
    output_retry_at_ = now() + STREAM_RETRY;
    return;
  }
  if (audio_.stream) return;
  // Also an output that could not be opened at all is tried again: the server may come later.
  if (std::optional<OpenedAudioOutput> opened = output_reopen_.take()) {
    if (opened->output.stream) {
      audio_ = std::move(opened->output);
      state_.with([](EngineState& s) {
        s.audio_ok = true;
        s.audio_error.reset();
      });
    }
    output_retry_at_ = now() + STREAM_RETRY;  // a failure keeps the message already shown
    return;
  }
  if (output_reopen_.running() || now() < output_retry_at_) return;
  if (!output_reopen_.start([device = output_device_] { return open_audio_output(device); })) {
    output_retry_at_ = now() + STREAM_RETRY;
  }
}

void Engine::tend_capture() {
  auto* card = std::get_if<SoundcardSource>(&source_);
  if (!card) return;
  if (!capture_lost_) {
    if (!card->input.stream.failed()) return;
    capture_lost_ = std::string(CAPTURE_CUT) + card->input.stream.failure();
    std::string message = *capture_lost_;
    state_.with([&](EngineState& s) {
      s.error = std::move(message);
      s.receiving = false;
    });
    capture_retry_at_ = now() + STREAM_RETRY;
    return;
  }
  if (std::optional<Result<OpenedSource>> opened = capture_reopen_.take()) {
    if (opened->ok()) {
      take_reopened_capture(opened->value(), card->start);
    } else {
      capture_retry_at_ = now() + STREAM_RETRY;  // the message shown stays
    }
    return;
  }
  if (capture_reopen_.running() || now() < capture_retry_at_) return;
  if (!capture_reopen_.start(
          [open = options_.open_source, params = card->start] { return open(params); })) {
    capture_retry_at_ = now() + STREAM_RETRY;
  }
}

void Engine::take_reopened_capture(OpenedSource& o, const StartParams& params) {
  const std::string lost = capture_lost_.value_or(std::string());
  capture_lost_.reset();
  if (pipeline_ && o.sample_rate == pipeline_->sample_rate && o.centre_hz == pipeline_->centre_hz) {
    // The same slice: the blocks of the new stream go on into the same waterfall.
    source_ = std::move(o.source);
    state_.with([&](EngineState& s) {
      if (s.error == lost) s.error.reset();
    });
    return;
  }
  // The device now gives another rate: the source starts afresh at it, as a Start would.
  const StartParams again = params;
  if (pipeline_) {
    for (auto& [call, entry] : pipeline_->calls)
      saved_calls_.insert_or_assign(call, std::move(entry));
    pipeline_.reset();
  }
  source_ = std::monostate{};
  take_source(o, again, false);
}

void Engine::forget_lost_capture() {
  capture_lost_.reset();
  capture_reopen_.abandon();
}

void Engine::handle(cmd::ClearLabels&) {
  if (pipeline_) pipeline_->decoders.clear();
}

void Engine::handle(cmd::Seek& c) {
  auto* file = std::get_if<FileSource>(&source_);
  if (!file) return;
  const double f = std::isnan(c.fraction) ? 0.0 : std::clamp(c.fraction, 0.0, 1.0);
  seek_wav_frame(file->reader,
                 saturate_trunc<std::uint64_t>(static_cast<double>(file->reader.total_frames) * f));
  restart_clock(file->clock, now());
  publish_played_file(*file);
}

void Engine::handle(cmd::Pause& c) {
  auto* file = std::get_if<FileSource>(&source_);
  if (!file) return;
  file->paused = c.paused;
  restart_clock(file->clock, now());
  state_.with([&](EngineState& s) {
    if (s.file_info) s.file_info->paused = c.paused;
  });
}

void Engine::handle(cmd::Loop& c) {
  auto* file = std::get_if<FileSource>(&source_);
  if (!file) return;
  file->looping = c.looping;
  publish_played_file(*file);
}

void Engine::handle(cmd::SwapIq& c) {
  auto* file = std::get_if<FileSource>(&source_);
  if (!file) return;
  file->iq_swap = c.swap;
  publish_played_file(*file);
}

// A paused file publishes nothing until it plays again, so the player would show the old
// position and flags after a seek, a loop or a swap: the file's record goes out at once.
void Engine::publish_played_file(const FileSource& file) {
  PlayedFile played = played_file(file);
  state_.with([&](EngineState& s) {
    if (s.file_info) apply_played_file(*s.file_info, played);
  });
}

void Engine::handle(cmd::StartRecording& c) {
  if (!pipeline_) return;
  const std::int64_t qrg = saturate_round<std::int64_t>(pipeline_->centre_hz);
  std::vector<InfoEntry> info = std::move(c.info);
  info.push_back(InfoEntry{.tag = "QRG", .value = std::to_string(qrg)});
  const auto rate = saturate_trunc<std::uint32_t>(pipeline_->sample_rate);
  const std::optional<std::filesystem::path> path = utf8_to_path(c.path);
  // The new file is made before the running recording ends, and never over an existing file
  // (the running recording's own included): a refusal leaves that recording going.
  Result<WavWriter> created =
      path ? create_wav(*path, rate, info)
           : Result<WavWriter>(Failure{"Impossibile creare il file: percorso non valido"});
  if (!created) {
    std::string message = created.error();
    state_.with([&](EngineState& s) { s.error = std::move(message); });
    return;
  }
  if (Status finalised = stop_recorder(); !finalised) recording_cut(finalised.error());
  recorder_ = std::move(created).value();
  recording_spec_ =
      RecordingSpec{.path = std::move(c.path), .info = std::move(info), .sample_rate = rate};
  recording_qrg_ = qrg;
  note_recording_file();
}

void Engine::handle(cmd::StopRecording&) {
  if (Status finalised = stop_recorder(); !finalised) {
    recording_cut(finalised.error());
    return;
  }
  state_.with([](EngineState& s) { s.recording.reset(); });
}

void Engine::handle(cmd::SetOutputDevice& c) {
  output_reopen_.abandon();
  output_device_ = c.name;
  output_retry_at_ = now() + STREAM_RETRY;
  OpenedAudioOutput opened = open_audio_output(c.name);
  audio_.stream.reset();
  audio_ = std::move(opened.output);
  state_.with([&](EngineState& s) {
    s.audio_ok = !opened.error.has_value();
    s.audio_error.swap(opened.error);
  });
}

void Engine::handle(cmd::SetCenter& c) {
  auto* receiver = std::get_if<PerseusSource>(&source_);
  if (!receiver) {
    state_.with([](EngineState& s) { ++s.starts_taken; });
    return;
  }
  const double f = retune_perseus(receiver->device, c.hz);
  receiver->iq.drain();  // tuned to the old frequency
  if (!pipeline_) {
    state_.with([](EngineState& s) { ++s.starts_taken; });
    return;
  }
  const float filter_bw = params_.with([](const EngineParams& p) { return p.filter_bw; });
  Pipeline pipeline = pipeline_new(pipeline_->sample_rate, f, filter_bw);
  pipeline.calls = std::move(pipeline_->calls);
  pipeline_ = std::move(pipeline);
  FreshRing fresh = fresh_ring(pipeline_->display.size());
  state_.with([&](EngineState& s) {
    s.centre_hz = f;
    reset_ring(s, fresh);
    ++s.starts_taken;
  });
  follow_recording();
}

// ---- recording ----

Status Engine::stop_recorder() {
  recording_spec_.reset();
  if (!recorder_) return Done{};
  // Finalised where it stands, and only then let go: after a throw (memory) the next stop finds
  // it finalised or still to be finalised, never half moved away.
  Status finalised = finalize_wav(*recorder_);
  recorder_.reset();
  return finalised;
}

void Engine::recording_cut(const std::string& reason) {
  std::string message = std::string(RECORDING_CUT) + reason;
  state_.with([&](EngineState& s) {
    s.error = std::move(message);
    s.recording.reset();
  });
}

// A file's header holds one rate and one centre. When a Start or a retune brings others, the
// file so far is closed and the recording goes on in a continuation file that says them, named
// as a rotation names it; when that file cannot be made the recording ends, as a rotation's.
void Engine::follow_recording() {
  if (!recorder_ || !recording_spec_ || !pipeline_) return;
  const auto rate = saturate_trunc<std::uint32_t>(pipeline_->sample_rate);
  const std::int64_t qrg = saturate_round<std::int64_t>(pipeline_->centre_hz);
  if (rate == recording_spec_->sample_rate && qrg == recording_qrg_) return;

  // A copy, so that a failure on the way leaves the recording as it was.
  RecordingSpec wanted = *recording_spec_;
  wanted.sample_rate = rate;
  if (!wanted.info.empty()) wanted.info.back().value = std::to_string(qrg);  // the entry it added
  const Status moved_on = continue_wav(recorder_, wanted, unix_now());
  if (!recorder_) {
    recording_spec_.reset();
    recording_cut(moved_on.error());
    return;
  }
  recording_spec_ = std::move(wanted);
  recording_qrg_ = qrg;
  note_recording_file();
}

void Engine::note_recording_file() {
  if (!recorder_ || recorder_->path.native() == noted_file_.native()) return;
  noted_file_ = recorder_->path;
  std::string text = utf8_lossy(path_to_utf8(noted_file_));
  state_.with([&](EngineState& s) {
    s.recording_path.swap(text);
    ++s.recording_files;
  });
}

// ---- loop passes ----

void Engine::stopped_pass() {
  sleep(IDLE_SLEEP);
  if (PacingClock* clock = pacing_clock(source_)) {
    restart_clock(*clock, now());
  } else if (IqReceiver* blocks = live_blocks(source_)) {
    blocks->drain();
  }
  set_status(STATUS_STOPPED, std::nullopt);
}

std::optional<TakenBlock> Engine::take_block(std::size_t n) {
  if (auto* demo = std::get_if<DemoSource>(&source_)) return take_demo_block(*demo, n);
  if (auto* file = std::get_if<FileSource>(&source_)) return take_file_block(*file, n);
  if (IqReceiver* blocks = live_blocks(source_)) {
    std::optional<IqBlock> block = take_live_block(*blocks, n, LIVE_WAIT);
    if (!block) {
      set_status(STATUS_WAITING, false);
      return std::nullopt;
    }
    return TakenBlock{.samples = std::move(*block)};
  }
  sleep(IDLE_SLEEP);  // the played file ended
  return std::nullopt;
}

std::optional<TakenBlock> Engine::take_demo_block(DemoSource& demo, std::size_t n) {
  std::uint64_t& preroll = pipeline_->preroll_samples;
  if (preroll > 0) {
    const std::uint64_t k = std::min<std::uint64_t>(n, preroll);
    const bool last = preroll <= n;
    preroll -= k;
    if (last) restart_clock(demo.clock, now());
    return TakenBlock{.samples = demo_next_block(demo.band, k), .preparing = true};
  }
  pace(demo.clock, n, options_.clock);
  return TakenBlock{.samples = demo_next_block(demo.band, n)};
}

std::optional<TakenBlock> Engine::take_file_block(FileSource& file, std::size_t n) {
  if (file.paused) {
    sleep(IDLE_SLEEP);
    return std::nullopt;
  }
  pace(file.clock, n, options_.clock);
  IqBlock block = read_wav_frames(file.reader, n, file.iq_swap);
  if (block.size() < n) {
    if (file.looping) {
      seek_wav_frame(file.reader, 0);
      const IqBlock rest = read_wav_frames(file.reader, n - block.size(), file.iq_swap);
      block.insert(block.end(), rest.begin(), rest.end());
    } else if (block.empty()) {
      end_of_file(file.reader);
      return std::nullopt;
    }
  }
  return TakenBlock{.samples = std::move(block)};
}

void Engine::end_of_file(const WavReader& reader) {
  // A file cut short says so, and the bar shows where it ended.
  std::string status(reader.cut_short ? STATUS_PLAYBACK_CUT_SHORT : STATUS_PLAYBACK_ENDED);
  const double progress =
      reader.cut_short ? static_cast<double>(reader.position) /
                             static_cast<double>(std::max<std::uint64_t>(reader.total_frames, 1))
                       : 1.0;
  state_.with([&](EngineState& s) {
    if (s.file_info) {
      s.file_info->progress = progress;
      s.file_info->paused = true;
    }
    s.status.swap(status);
  });
  source_ = std::monostate{};
}

void Engine::process(TakenBlock& block) {
  const MonoTime t0 = now();
  if (recorder_) {
    const Status written = write_wav_frames(recorder_, *recording_spec_, block.samples);
    if (!recorder_) recording_spec_.reset();
    if (!written) recording_cut(written.error());
    note_recording_file();  // after the size limit's rotation
  }
  process_block(*pipeline_, block.samples, params_copy_, audio_);
  if (!block.preparing) {
    load_ =
        next_load(load_, seconds_between(t0, now()), block.samples.size(), pipeline_->sample_rate);
  }
  publish(block.preparing);
}

FullPublication Engine::prepare_full_publication(bool preparing) {
  FullPublication pub{.status = std::string(preparing ? STATUS_PREPARING : STATUS_RECEIVING),
                      .calls = call_list(pipeline_->calls)};
  if (const auto* file = std::get_if<FileSource>(&source_)) pub.file = played_file(*file);
  if (recorder_) {
    pub.recording = RecordingInfo{.file_name = utf8_lossy(path_to_utf8(recorder_->path.filename())),
                                  .seconds = wav_recording_seconds(*recorder_)};
  }
  return pub;
}

void Engine::publish(bool preparing) {
  const MonoTime t = now();
  const bool full = t - last_publish_ >= PUBLISH_PERIOD;
  const bool preroll_ended = preparing && pipeline_->preroll_samples == 0;
  std::optional<std::vector<DecoderSnapshot>> snapshots;
  if (full || preroll_ended) snapshots = publish_decoders(*pipeline_);
  std::optional<FullPublication> pub;
  if (full) {
    last_publish_ = t;
    pub = prepare_full_publication(preparing);
  }

  const Pipeline& p = *pipeline_;
  state_.with([&](EngineState& s) {
    for (std::size_t i = 0; i < p.rows.size(); ++i) push_row(s, p.rows[i]);
    if (pub) {
      std::copy_n(p.display.begin(), std::min(p.display.size(), s.spectrum.size()),
                  s.spectrum.begin());
      s.noise_floor_db = p.noise_floor_db;
      s.dsp_load = load_;
      s.rx_level_db = p.rx_level_db;
      s.receiving = true;
      s.status.swap(pub->status);
      s.calls.swap(pub->calls);
      s.calls_published = true;
      if (pub->file && s.file_info) apply_played_file(*s.file_info, *pub->file);
      s.recording.swap(pub->recording);
    }
    if (snapshots) s.decoders.swap(*snapshots);
  });
}

}  // namespace

void run_engine(SharedEngineState state, SharedEngineParams params, CommandReceiver commands,
                std::string output_device, EngineOptions options) noexcept {
  // Nothing may escape the thread. A failure inside a pass or a command is reported and the
  // loop goes on (every lock is already released by the hold that failed); only a failure to
  // set the engine up ends it.
  try {
    Engine engine(state, std::move(params), std::move(commands), std::move(options));
    try {
      engine.start(output_device);
    } catch (const std::exception& e) {
      // Without its audio output or its call list the engine still runs.
      engine.report_failure(e.what());
    } catch (...) {
      engine.report_failure("eccezione sconosciuta");
    }
    try {
      engine.run();
    } catch (...) {
      // Only the command channel itself can fail here; the engine ends in order.
      engine.report_failure("eccezione sconosciuta");
    }
    try {
      engine.shutdown();
    } catch (...) {
      // The engine ends either way; the device and file handles close with it.
    }
  } catch (...) {
    try {
      state.with([](EngineState& s) { s.error = "Errore interno del motore"; });
    } catch (...) {
    }
  }
}

EngineThread spawn_engine(SharedEngineState state, SharedEngineParams params,
                          CommandReceiver commands, std::string output_device,
                          EngineOptions options) {
  try {
    return EngineThread(std::thread(
        [state = std::move(state), params = std::move(params), commands = std::move(commands),
         output_device = std::move(output_device), options = std::move(options)]() mutable {
          name_this_thread("engine");
          run_engine(std::move(state), std::move(params), std::move(commands),
                     std::move(output_device), std::move(options));
        }));
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "engine thread: %s\n", e.what());
    std::abort();
  }
}

}  // namespace koral
