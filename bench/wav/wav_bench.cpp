// Playing and recording 24-bit stereo I/Q at 96 kHz in the engine's 10 ms blocks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "wav/wav_reader.hpp"
#include "wav/wav_writer.hpp"

namespace koral {
namespace {

constexpr std::uint32_t RATE = 96000;
constexpr std::size_t BLOCK = RATE / 100;
constexpr int SECONDS = 20;

std::filesystem::path bench_path(const char* name) {
  std::random_device rd;
  return std::filesystem::temp_directory_path() /
         (std::string("koral-bench-") + std::to_string(rd()) + "-" + name);
}

IqBlock tone_block() {
  IqBlock block(BLOCK);
  for (std::size_t i = 0; i < BLOCK; ++i) {
    const float phase = 0.05f * static_cast<float>(i);
    block[i] = {0.7f * std::cos(phase), 0.7f * std::sin(phase)};
  }
  return block;
}

void write_recording(const std::filesystem::path& path) {
  const RecordingSpec wanted{path.string(), {{"QRG", "7030000"}}, RATE};
  std::optional<WavWriter> recorder = create_wav(path, RATE, wanted.info).value();
  const IqBlock block = tone_block();
  for (int i = 0; i < SECONDS * 100; ++i) write_wav_frames(recorder, wanted, block);
  (void)finalize_wav(std::move(*recorder));
}

void BM_ReadWav24Stereo96k(benchmark::State& state) {
  const auto path = bench_path("read.wav");
  write_recording(path);
  OpenedWav w = open_wav(path, 0.0, false).value();
  double signal_s = 0.0;
  for (auto _ : state) {
    seek_wav_frame(w.reader, 0);
    for (;;) {
      IqBlock block = read_wav_frames(w.reader, BLOCK, false);
      if (block.empty()) break;
      benchmark::DoNotOptimize(block.data());
    }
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
    write_recording(path);
    signal_s += SECONDS;
  }
  state.counters["realtime_x"] = benchmark::Counter(signal_s, benchmark::Counter::kIsRate);
  std::error_code ec;
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_WriteWav24Stereo96k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace koral
