// The engine parameters of the settings' defaults, muted: what the measuring programs run with.
#pragma once

#include "engine/engine_params.hpp"

namespace koral {

inline EngineParams default_params() {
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

}  // namespace koral
