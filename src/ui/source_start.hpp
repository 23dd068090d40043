// User interface: the two places that build a Start for the engine.
#pragma once

#include <string>

#include "engine/engine_command.hpp"

namespace koral {

struct App;
struct Settings;

// The Start of the live source the settings name; a stored File starts the demonstration band.
StartParams live_start_params(const Settings& settings);

// Forgets the played file and starts the live source; the view centres afresh.
void start_live_source(App& app);

// Remembers the path and starts playing it; the view centres afresh.
void play_file(App& app, const std::string& path);

inline constexpr float DEMO_PREROLL_SECS = 12.0f;

}  // namespace koral
