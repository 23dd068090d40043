// User interface: the live parameters that reach the engine.
#pragma once

#include "app/settings.hpp"
#include "engine/engine_params.hpp"

namespace koral {

struct App;

// The engine's parameters as the settings, the processing switch and screenshot mode say
// (screenshot mode is always muted).
EngineParams engine_params_from(const Settings& settings, bool running, bool screenshot_mode);

// Rewrites every field of the shared parameters under one hold of their lock.
void push_params(App& app);

}  // namespace koral
