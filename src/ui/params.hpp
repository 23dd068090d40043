// User interface: the live parameters that reach the engine.
#pragma once

#include "app/settings.hpp"
#include "engine/engine_params.hpp"

namespace koral {

struct App;

// The CW filter's width is always held within these, whatever changes it.
inline constexpr float FILTER_MIN_BW = 20.0f;
inline constexpr float FILTER_MAX_BW = 700.0f;

// The engine's parameters as the settings, the processing switch and screenshot mode say
// (screenshot mode is always muted).
EngineParams engine_params_from(const Settings& settings, bool running, bool screenshot_mode);

// The frame's one push, at its end: when a rule of the frame changed what the engine reads,
// every field of the shared parameters is rewritten under one hold of their lock.
void push_params(App& app);

}  // namespace koral
