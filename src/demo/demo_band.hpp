// Demonstration band: a signal source that needs no radio. It synthesises the complex baseband
// of a 96 kHz slice of the 40 m band around 7030 kHz, with 23 keyed Morse stations over
// Gaussian noise and static crashes. Fully deterministic: a new generator asked for the same
// sequence of block lengths gives the same samples, bit for bit.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/iq_block.hpp"

namespace koral {

// The fixed values the source runs with, whatever a start request asks for.
inline constexpr uint32_t DEMO_SAMPLE_RATE = 96000;
inline constexpr double DEMO_CENTER_HZ = 7030000.0;
inline constexpr std::string_view DEMO_DESCRIPTION = "Banda dimostrativa 40 m";

// One row of the built-in station table; the station sits at 7000 kHz + offset_khz.
struct DemoStationSpec {
  double offset_khz;
  float amplitude;
  float wpm;
  std::span<const std::string_view> messages;
};

extern const std::array<DemoStationSpec, 23> DEMO_STATIONS;

// One keyed transmitter. Each station runs its own cycle: pause, message, pause, next message.
struct DemoStation {
  std::vector<std::string> messages;  // sent in turn, cyclically; never empty
  std::vector<uint8_t> elements;      // keying of the current message, one entry per dit time
  uint64_t message_index = 0;
  uint64_t element_index = 0;
  uint64_t samples_in_element = 0;
  uint64_t samples_per_dit = 0;
  uint64_t pause_dits = 0;   // silent dit times still to wait before keying elements
  double phase = 0.0;        // radians, kept in [-pi, pi]
  double phase_step = 0.0;   // radians per sample
  double phase_accel = 0.0;  // added to phase_step after every sample (drifting stations)
  float amplitude = 0.0f;
  float envelope = 0.0f;

  bool operator==(const DemoStation&) const = default;
};

struct DemoBand {
  std::vector<DemoStation> stations;
  uint64_t rng = 0;  // xorshift64 state shared by every draw, in a fixed order
  uint64_t crash_countdown = 0;
  uint64_t crash_left = 0;
  float noise_sigma = 0.035f;
  // 1 - exp(-1/192), a 2 ms time constant at 96 kHz; given by its bits, which hold where the
  // decimal and the formula would round to neighbouring floats.
  float envelope_coef = std::bit_cast<float>(uint32_t{0x3BAA3900});

  bool operator==(const DemoBand&) const = default;
};

// A new generator built from DEMO_STATIONS.
DemoBand new_demo_band();

// The next n samples (exactly n; n = 0 gives an empty block and changes nothing).
IqBlock demo_next_block(DemoBand& band, std::size_t n);

// The keying of one message, one entry per dit time (1 = carrier on): a dit is one entry, a dah
// three, the gap inside a character one, between characters three, between words seven. Words
// are split at Unicode white space; a character without a Morse pattern keys nothing.
std::vector<uint8_t> keying_elements(std::string_view text);

}  // namespace koral
