// The sound-card paths without a device: capture buffers of 10 ms at 96 kHz turned into blocks
// and sent to the engine, and the tuned audio resampled from 6 kHz, queued and played at 48 kHz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio_output.hpp"
#include "engine/soundcard.hpp"

namespace koral {
namespace {

constexpr unsigned CAPTURE_RATE = 96000;
constexpr std::size_t CAPTURE_FRAMES = CAPTURE_RATE / 100;
constexpr int BUFFERS = 1000;  // 10 s of signal

// Interleaved frames, cosine first and sine second: read as a complex pair they are one tone
// turning by 0.05 rad a frame, about 764 Hz at 96 kHz. The factor 0.7 keeps the values inside the
// range of S, such as a peak of 22936 for 16-bit samples.
template <class S>
std::vector<S> stereo_buffer(double full_scale) {
  std::vector<S> buffer(2 * CAPTURE_FRAMES);
  for (std::size_t n = 0; n < CAPTURE_FRAMES; ++n) {
    const double phase = 0.05 * static_cast<double>(n);
    buffer[2 * n] = static_cast<S>(0.7 * full_scale * std::cos(phase));
    buffer[2 * n + 1] = static_cast<S>(0.7 * full_scale * std::sin(phase));
  }
  return buffer;
}

// The callback is a template argument, so one body measures each sample format, and S must match
// the type its span takes.
template <class S, void (*Callback)(const CaptureState&, std::span<const S>)>
void capture(benchmark::State& state, double full_scale) {
  const std::vector<S> buffer = stereo_buffer<S>(full_scale);
  auto [sender, receiver] = make_channel<IqBlock>();
  // The 2 agrees with the interleaved pairs that stereo_buffer writes.
  const CaptureState capture_state{std::move(sender), 2, false};
  double signal_s = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < BUFFERS; ++i) {
      Callback(capture_state, buffer);
      // Emptied after each callback on the same thread, so blocks do not pile up over the 1000
      // buffers. The draining is timed too.
      receiver.drain();
    }
    // Adds 10 s per iteration; as a rate this becomes seconds of signal per second of CPU.
    signal_s += BUFFERS / 100.0;
  }
  state.counters["realtime_x"] = benchmark::Counter(signal_s, benchmark::Counter::kIsRate);
}

void BM_CaptureI16Stereo96k(benchmark::State& state) {
  capture<std::int16_t, &iq_in_i16>(state, 32767.0);
}
void BM_CaptureI32Stereo96k(benchmark::State& state) {
  capture<std::int32_t, &iq_in_i32>(state, 2147483647.0);
}
void BM_CaptureF32Stereo96k(benchmark::State& state) { capture<float, &iq_in_f32>(state, 1.0); }
BENCHMARK(BM_CaptureI16Stereo96k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureI32Stereo96k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureF32Stereo96k)->Unit(benchmark::kMillisecond);

// One 10 ms block of 6 kHz audio resampled and queued, then played as 48 kHz stereo buffers.
void BM_AudioOutput6kTo48kStereo(benchmark::State& state) {
  // 60 samples at 6 kHz last 10 ms, as do the 480 stereo frames of buffer at 48 kHz, so each pass
  // queues about as much as it plays.
  std::vector<float> audio(60);
  for (std::size_t n = 0; n < audio.size(); ++n) audio[n] = std::sin(0.3f * static_cast<float>(n));
  AudioOutput out;
  std::vector<float> emitted;
  std::vector<float> buffer(2 * 480);
  // A quarter of a second at the output's rate: 12000 samples at 48 kHz.
  const auto limit = static_cast<std::size_t>(out.sample_rate * 0.25);
  double signal_s = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < BUFFERS; ++i) {
      // Cleared on each pass so that only newly resampled audio is pushed, while the capacity is
      // kept.
      emitted.clear();
      resample_audio(out, audio, 6000.0, 0.8f, emitted);
      out.fifo.with([&](AudioFifo& fifo) { fifo.push(emitted, limit); });
      audio_out_f32(out.fifo, buffer, 2);
      benchmark::DoNotOptimize(buffer.data());
    }
    signal_s += BUFFERS / 100.0;
  }
  state.counters["realtime_x"] = benchmark::Counter(signal_s, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AudioOutput6kTo48kStereo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace koral
