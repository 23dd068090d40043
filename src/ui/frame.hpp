// User interface: the frame. Copies what it needs from the engine, runs the screenshot step and
// the keys, lays out the five panels of the main window and the open windows, saves the
// settings every 20 s and asks for the next frame within 30 ms.
#pragma once

#include <chrono>

#include "platform/shell/window_shell.hpp"
#include "engine/pacing.hpp"

namespace koral {

struct App;

void update(App& app, ShellContext& shell);

// While the window is minimised or hidden nothing is drawn; the settings are still saved every
// 20 s, and the shell calls again within a second.
void while_hidden(App& app, ShellContext& shell);
inline constexpr std::chrono::seconds HIDDEN_CALL_AFTER{1};

inline constexpr std::chrono::milliseconds REPAINT_AFTER{30};
inline constexpr std::chrono::seconds AUTOSAVE_PERIOD{20};

// Strictly more than the period since the last save.
bool autosave_due(MonoTime last, MonoTime now);

// The automatic save: the zoom into the settings, then settings.json and the published call
// list. Never in screenshot mode.
void autosave(App& app, MonoTime now);

}  // namespace koral
