// Playing and recording 24-bit stereo I/Q at 96 kHz in the engine's 10 ms blocks, and recording
// 192 kHz in real time to a real file with its data put on the disk every second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "wav/wav_reader.hpp"
#include "wav/wav_writer.hpp"

namespace koral {
namespace {

constexpr std::uint32_t RATE = 96000;
// 96000 / 100 = 960 frames. RATE divides by 100 evenly, so SECONDS * 100 blocks hold exactly
// SECONDS of signal.
constexpr std::size_t BLOCK = RATE / 100;
constexpr int SECONDS = 20;

// The random number keeps runs at the same time from sharing a file. Only the name is made here;
// each benchmark removes its own file at the end.
std::filesystem::path bench_path(const char* name) {
  std::random_device rd;
  return std::filesystem::temp_directory_path() /
         (std::string("koral-bench-") + std::to_string(rd()) + "-" + name);
}

IqBlock tone_block(std::size_t n = BLOCK) {
  IqBlock block(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float phase = 0.05f * static_cast<float>(i);
    block[i] = {0.7f * std::cos(phase), 0.7f * std::sin(phase)};
  }
  return block;
}

void write_recording(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);  // the recorder never replaces a file
  const RecordingSpec wanted{path.string(), {{"QRG", "7030000"}}, RATE};
  std::optional<WavWriter> recorder = create_wav(path, RATE, wanted.info).value();
  const IqBlock block = tone_block();
  // 20 * 100 = 2000 blocks of 960 frames: 1,920,000 frames.
  for (int i = 0; i < SECONDS * 100; ++i) write_wav_frames(recorder, wanted, block);
  (void)finalize_wav(std::move(*recorder));
}

void BM_ReadWav24Stereo96k(benchmark::State& state) {
  const auto path = bench_path("read.wav");
  write_recording(path);
  OpenedWav w = open_wav(path, 0.0, false).value();
  double signal_s = 0.0;
  for (auto _ : state) {
    // The file is opened once, outside the timing. Without this rewind, later passes would start
    // at the end and still be credited with 20 s.
    seek_wav_frame(w.reader, 0);
    for (;;) {
      IqBlock block = read_wav_frames(w.reader, BLOCK, false);
      if (block.empty()) break;
      benchmark::DoNotOptimize(block.data());
    }
    // kIsRate divides the sum by the elapsed time: 20 s of signal read in 0.1 s gives 200.
    signal_s += SECONDS;
  }
  state.counters["realtime_x"] = benchmark::Counter(signal_s, benchmark::Counter::kIsRate);
  std::error_code ec;
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_ReadWav24Stereo96k)->Unit(benchmark::kMillisecond);

void BM_WriteWav24Stereo96k(benchmark::State& state) {
  const auto path = bench_path("write.wav");
  double signal_s = 0.0;
  for (auto _ : state) {
    // Each pass times the whole recording: removing the previous file, making the tone, creating,
    // writing and finalizing.
    write_recording(path);
    signal_s += SECONDS;
  }
  state.counters["realtime_x"] = benchmark::Counter(signal_s, benchmark::Counter::kIsRate);
  std::error_code ec;
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_WriteWav24Stereo96k)->Unit(benchmark::kMillisecond);

// 192 kHz recorded in real time, a block every 10 ms as the engine hands them over, to a file in
// the system's temporary folder (a real disk here). Once a second the header is rewritten and the
// data are put on the disk: by the recorder's own thread (0, as the program does), or on the
// recording thread itself (1, for comparison). A block is late when its call takes the whole
// 10 ms of the block.
void BM_Record192kInRealTime(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr std::uint32_t rate = 192000;
  constexpr int seconds = 20;
  const bool inline_sync = state.range(0) == 1;
  const IqBlock block = tone_block(rate / 100);
  double busy_s = 0.0, longest_s = 0.0;
  std::uint64_t late = 0, syncs = 0;
  for (auto _ : state) {
    const auto path = bench_path("live.wav");
    const RecordingSpec wanted{path.string(), {{"QRG", "7030000"}}, rate};
    std::optional<WavWriter> recorder = create_wav(path, rate, wanted.info).value();
    std::shared_ptr<DataSync> sync = recorder->sync;
    if (inline_sync) recorder->sync.reset();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < seconds * 100; ++i) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * i));
      const Clock::time_point t0 = Clock::now();
      const std::uint64_t rewrites = recorder->frames_at_sizes;
      (void)write_wav_frames(recorder, wanted, block);
      if (inline_sync && recorder && recorder->frames_at_sizes != rewrites) {
        (void)recorder->writer.file().sync_data();
        ++syncs;
      }
      const double took = std::chrono::duration<double>(Clock::now() - t0).count();
      busy_s += took;
      longest_s = std::max(longest_s, took);
      if (took >= 0.010) ++late;
    }
    (void)finalize_wav(*recorder);
    if (!inline_sync) syncs += sync->done();
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  state.counters["realtime_x"] =
      static_cast<double>(seconds) * static_cast<double>(state.iterations()) / busy_s;
  state.counters["longest_ms"] = longest_s * 1000.0;
  state.counters["late_blocks"] = static_cast<double>(late);
  state.counters["syncs"] = static_cast<double>(syncs);
}
BENCHMARK(BM_Record192kInRealTime)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A 256-MiB file of empty chunks: refused for want of data (0), or opened for the few frames
// after them (1). Either way the whole chunk walk is done.
void BM_OpenWavOfEmptyChunks(benchmark::State& state) {
  const bool with_data = state.range(0) == 1;
  const auto path = bench_path("chunks.wav");
  {
    std::string head = "RIFF\xff\xff\xff\xffWAVEfmt ";
    const char fmt[] = "\x10\0\0\0\x01\0\x02\0\x80\xbb\0\0\0\xee\x02\0\x04\0\x10\0";
    // The explicit length keeps the embedded zero bytes; the - 1 drops only the literal's
    // terminator.
    head.append(fmt, sizeof fmt - 1);
    // The enclosing braces close the stream, flushing it before open_wav reads the file.
    std::ofstream out(path, std::ios::binary);
    out << head;
    const std::string chunks(1 << 20, '\0');
    std::string run;
    // Each empty chunk is 8 bytes, a 4-byte name and a zero size, so a run holds 1,048,576 / 8 =
    // 131,072 of them and the file 33,554,432.
    for (std::size_t i = 0; i < chunks.size() / 8; ++i) run += std::string("pad \0\0\0\0", 8);
    for (int mib = 0; mib < 256; ++mib) out << run;
    if (with_data) out << std::string("data\x08\0\0\0", 8) << std::string(8, '\x01');
  }
  for (auto _ : state) {
    Result<OpenedWav> opened = open_wav(path, 7030000.0, false);
    if (opened.ok() != with_data) state.SkipWithError("unexpected result of the walk");
    benchmark::DoNotOptimize(opened);
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_OpenWavOfEmptyChunks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace koral
