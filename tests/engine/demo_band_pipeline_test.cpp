// The whole pipeline on the demonstration band, as the engine runs it: 72 s of signal in blocks
// of 10 ms, with the snapshots and the call map brought up to date every 100 ms of signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "demo/demo_band.hpp"
#include "engine/pipeline.hpp"
#include "engine/pipeline_signals.hpp"
#include "engine/snapshots.hpp"
#include "morse/callsign.hpp"

namespace koral {
namespace {

constexpr double FS = DEMO_SAMPLE_RATE;
constexpr std::size_t BLOCK = 960;
constexpr std::size_t BLOCKS = 7200;  // 72 s
constexpr std::int64_t T0 = 1709642040;
constexpr double HZ_PER_BIN = 46.875;

double station_hz(const DemoStation& s) {
  return s.phase_step * FS / (2.0 * std::numbers::pi) + DEMO_CENTER_HZ;
}

double nearest_station(const DemoBand& band, double hz) {
  double nearest = 1e9;
  for (const DemoStation& s : band.stations)
    nearest = std::min(nearest, std::abs(hz - station_hz(s)));
  return nearest;
}

// The call sign among a station's words.
std::string call_of(const DemoStationSpec& row) {
  for (std::string_view message : row.messages) {
    for (const std::string& word : test::split_words(message)) {
      if (is_callsign(word)) return word;
    }
  }
  return {};
}

// The floor of the detector's segment that holds hz, dB.
float segment_floor(const Pipeline& p, double hz) {
  const auto j =
      static_cast<std::size_t>(std::lround(test::detection_bin(FS, p.bins, hz - DEMO_CENTER_HZ)));
  const auto begin =
      p.smooth.begin() + static_cast<std::ptrdiff_t>(j / SEGMENT_BINS * SEGMENT_BINS);
  std::vector<float> segment(begin, begin + SEGMENT_BINS);
  std::nth_element(segment.begin(), segment.begin() + SEGMENT_BINS / 4, segment.end());
  return segment[SEGMENT_BINS / 4];
}

TEST(DemoBandPipeline, LabelsTheStationsItHearsAndListsTheirCalls) {
  DemoBand band = new_demo_band();
  Pipeline p = pipeline_new(FS, DEMO_CENTER_HZ, 300.0f);
  const EngineParams params = test::default_params();
  AudioOutput out;
  std::vector<double> floor_sum(DEMO_STATIONS.size(), 0.0);
  std::vector<DecoderSnapshot> snapshots;
  for (std::size_t b = 1; b <= BLOCKS; ++b) {
    IqBlock block = demo_next_block(band, BLOCK);
    process_block(p, block, params, out);
    if (b % 10 != 0) continue;
    snapshots = publish_decoders(p, T0 + static_cast<std::int64_t>(b / 100));
    for (std::size_t s = 0; s < DEMO_STATIONS.size(); ++s) {
      floor_sum[s] += segment_floor(p, station_hz(band.stations[s]));
    }
    for (const DecoderSnapshot& snap : snapshots) {
      // A decoder sits within a bin of its carrier and the refinement moves at most half a bin;
      // while the carrier is keyed up the refinement follows the noise.
      ASSERT_LE(nearest_station(band, snap.freq_hz), 1.5 * HZ_PER_BIN)
          << "decoder " << snap.id << " at " << snap.freq_hz << " Hz after " << b / 100.0 << " s";
      ASSERT_GT(std::abs(snap.freq_hz - DEMO_CENTER_HZ), 70.0) << snap.freq_hz;
    }
  }
  ASSERT_GE(snapshots.size(), 18u);
  for (const DecoderSnapshot& snap : snapshots) {
    EXPECT_LE(nearest_station(band, snap.freq_hz), 47.0) << "decoder " << snap.id;
  }

  std::map<std::string, CallEntry> listed;
  for (const CallEntry& e : call_list(p.calls)) listed[e.call] = e;
  std::set<std::string> sent;
  for (std::size_t s = 0; s < DEMO_STATIONS.size(); ++s) {
    const std::string call = call_of(DEMO_STATIONS[s]);
    sent.insert(call);
    // The carrier's level against the floor the detector saw on average.
    const double over = 20.0 * std::log10(DEMO_STATIONS[s].amplitude) -
                        floor_sum[s] / static_cast<double>(BLOCKS / 10);
    const auto it = listed.find(call);
    if (it != listed.end()) {
      EXPECT_NEAR(it->second.freq_hz, station_hz(band.stations[s]), 100.0) << call;
    } else {
      EXPECT_LT(over, PEAK_THRESHOLD_DB + 3.0) << call << " clears the threshold but is not listed";
    }
  }
  EXPECT_GE(listed.size(), 18u);
  for (const auto& [call, entry] : listed) EXPECT_TRUE(sent.contains(call)) << call;
}

}  // namespace
}  // namespace koral
