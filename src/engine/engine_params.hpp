// Receiver engine: the live parameter block that the user interface rewrites whenever the
// operator changes something the engine reads, and that the engine copies once per loop pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/shared.hpp"

namespace koral {

struct EngineParams {
  std::vector<std::string> watch_calls;  // upper case, from the watch list
  double rx_hz = 0.0;                    // receive frequency
  uint64_t band_plan = 0;                // IARU region index 0, 1, 2
  uint64_t max_decoders = 0;             // 120 when decoders are adaptive
  float filter_bw = 0.0f;                // CW filter width, Hz
  float pitch = 0.0f;                    // beat note, Hz
  float volume = 0.0f;                   // 0..1
  bool mute = false;                     // also forced on in screenshot mode
  bool nb = false;                       // noise blanker
  bool anticlick = false;
  bool blind = false;   // no decoding
  bool running = true;  // processing switched on ("Avvia"/"Ferma")
  bool cw_only = false;

  bool operator==(const EngineParams&) const = default;
};

// Shared by the user interface, which rewrites the whole record, and the engine, which copies
// it; either side may outlive the other. Its lock is a program lock, so a thread that reaches
// for it while holding another one stops at once.
using SharedEngineParams = Shared<EngineParams>;

}  // namespace koral
