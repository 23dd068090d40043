// Headless run of the pipeline for measuring: the demonstration band for a given number of
// seconds of signal, without pacing, with the snapshots and the call list brought up to date
// every 100 ms of signal as the engine does. Prints one JSON object on standard output.
//
//   koral_headless --demo SECONDS
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "demo/demo_band.hpp"
#include "engine/pipeline.hpp"
#include "engine/snapshots.hpp"
#include "platform/saturate.hpp"
#include "platform/utf8.hpp"

namespace koral {
namespace {

constexpr std::size_t PUBLISH_BLOCKS = 10;  // 100 ms of 10-ms blocks

int usage() {
  std::cerr << "usage: koral_headless --demo SECONDS\n";
  return 2;
}

// The settings' defaults, muted.
EngineParams default_params() {
  EngineParams p;
  p.rx_hz = 7024180.0;
  p.max_decoders = 120;
  p.filter_bw = 300.0f;
  p.pitch = 500.0f;
  p.volume = 0.5f;
  p.mute = true;
  p.anticlick = true;
  return p;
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

int run_demo(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  const EngineParams params = default_params();
  DemoBand band = new_demo_band();
  Pipeline p = pipeline_new(DEMO_SAMPLE_RATE, DEMO_CENTER_HZ, params.filter_bw);
  AudioOutput output;  // without a stream: nothing is played
  const std::size_t block = DEMO_SAMPLE_RATE / 100;
  const auto blocks = saturate_round<std::size_t>(seconds * 100.0);
  std::vector<DecoderSnapshot> snapshots;
  for (std::size_t b = 1; b <= blocks; ++b) {
    IqBlock samples = demo_next_block(band, block);
    process_block(p, samples, params, output);
    if (b % PUBLISH_BLOCKS == 0) snapshots = publish_decoders(p);
  }
  const std::vector<CallEntry> calls = call_list(p.calls);
  const double wall_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double signal_s = static_cast<double>(blocks * block) / DEMO_SAMPLE_RATE;
  std::cout << report(signal_s, wall_s, snapshots, calls).dump() << "\n";
  return 0;
}

}  // namespace
}  // namespace koral

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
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
