// Headless run of the pipeline for measuring: the demonstration band for a given number of
// seconds of signal, or a WAV recording from start to end, without pacing, with the snapshots
// and the call list brought up to date every 100 ms of signal as the engine does. Prints one
// JSON object on standard output.
//
//   koral_headless --demo SECONDS
//   koral_headless --wav PATH
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "default_params.hpp"
#include "demo/demo_band.hpp"
#include "engine/active_source.hpp"
#include "engine/pipeline.hpp"
#include "engine/snapshots.hpp"
#include "platform/path_text.hpp"
#include "platform/saturate.hpp"
#include "platform/utf8.hpp"
#include "wav/wav_reader.hpp"

namespace koral {
namespace {

constexpr std::size_t PUBLISH_BLOCKS = 10;  // 100 ms of 10-ms blocks

int usage() {
  std::cerr << "usage: koral_headless --demo SECONDS | --wav PATH\n";
  return 2;
}

std::string text_of(const std::vector<TextEntry>& text) {
  std::string out;
  for (const TextEntry& e : text) append_utf8(out, static_cast<std::uint32_t>(e.ch));
  return out;
}

nlohmann::ordered_json report(double signal_s, double wall_s,
                              const std::vector<DecoderSnapshot>& snapshots,
                              const std::vector<CallEntry>& calls) {
  nlohmann::ordered_json out;
  out["signal_s"] = signal_s;
  out["wall_s"] = wall_s;
  out["realtime_x"] = wall_s > 0.0 ? signal_s / wall_s : 0.0;
  out["decoders"] = snapshots.size();
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const DecoderSnapshot& s : snapshots) {
    nlohmann::ordered_json item;
    item["freq_hz"] = s.freq_hz;
    item["call"] = s.best_call ? nlohmann::ordered_json(*s.best_call) : nullptr;
    item["verified"] = s.verified;
    item["wpm"] = s.wpm;
    item["snr_db"] = s.snr_db;
    item["text"] = text_of(s.text);
    list.push_back(std::move(item));
  }
  out["snapshots"] = std::move(list);
  nlohmann::ordered_json heard = nlohmann::ordered_json::array();
  for (const CallEntry& e : calls) heard.push_back({{"call", e.call}, {"freq_hz", e.freq_hz}});
  out["calls"] = std::move(heard);
  return out;
}

// Runs the blocks that `next` gives until an empty one, publishing every 100 ms of signal, and
// prints the report.
template <class Next>
int run_blocks(Pipeline& p, const EngineParams& params, Next next,
               std::chrono::steady_clock::time_point start) {
  AudioOutput output;  // without a stream: nothing is played
  std::vector<DecoderSnapshot> snapshots;
  std::uint64_t samples_in = 0;
  for (std::size_t b = 1;; ++b) {
    IqBlock samples = next();
    if (samples.empty()) break;
    samples_in += samples.size();
    process_block(p, samples, params, output);
    if (b % PUBLISH_BLOCKS == 0) snapshots = publish_decoders(p);
  }
  const std::vector<CallEntry> calls = call_list(p.calls);
  const double wall_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double signal_s = static_cast<double>(samples_in) / p.sample_rate;
  std::cout << report(signal_s, wall_s, snapshots, calls).dump() << "\n";
  return 0;
}

int run_demo(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  const EngineParams params = default_params();
  DemoBand band = new_demo_band();
  Pipeline p = pipeline_new(DEMO_SAMPLE_RATE, DEMO_CENTER_HZ, params.filter_bw);
  const std::size_t block = DEMO_SAMPLE_RATE / 100;
  std::size_t left = saturate_round<std::size_t>(seconds * 100.0);
  return run_blocks(
      p, params,
      [&] {
        if (left == 0) return IqBlock{};
        --left;
        return demo_next_block(band, block);
      },
      start);
}

// The file from its first frame to its last, in blocks of a hundredth of its rate as the
// engine reads them; the centre from its QRG entry.
int run_wav(std::string_view path_text) {
  const auto start = std::chrono::steady_clock::now();
  const std::optional<std::filesystem::path> path = utf8_to_path(path_text);
  Result<OpenedWav> opened =
      path ? open_wav(*path, 0.0, false) : Result<OpenedWav>(Failure{"percorso non valido"});
  if (!opened) {
    std::cerr << "koral_headless: " << opened.error() << "\n";
    return 1;
  }
  WavReader& reader = opened->reader;
  const EngineParams params = default_params();
  Pipeline p = pipeline_new(opened->sample_rate, opened->centre_hz, params.filter_bw);
  const std::size_t block = block_length(opened->sample_rate);
  return run_blocks(
      p, params, [&] { return read_wav_frames(reader, block, false); }, start);
}

}  // namespace
}  // namespace koral

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--wav") return koral::run_wav(args[1]);
  if (args.size() != 2 || args[0] != "--demo") return koral::usage();
  const std::string text(args[1]);
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // A day of signal is more than any measurement needs.
  if (end == text.c_str() || *end != '\0' || !(seconds >= 0.0 && seconds <= 86400.0)) {
    return koral::usage();
  }
  return koral::run_demo(seconds);
}
