// User interface: the secondary windows, each drawn while its flag is set and its outcome
// carried out right after it, in the same frame.
#pragma once

#include "platform/shell/window_shell.hpp"
#include "ui/view.hpp"

namespace koral {

struct App;

// "Impostazioni".
void settings_window(App& app, const FrameValues& frame);
// "Impostazioni cascata".
void waterfall_settings_window(App& app);
// "Sintonizza a frequenza".
void tune_window(App& app, const FrameValues& frame);
// "Lista nominativi".
void call_list_window(App& app, const FrameValues& frame);
// "Lista di controllo".
void watch_list_window(App& app);
// "Registratore I/Q".
void recorder_window(App& app);
// "Informazioni".
void about_window(App& app);
// "Comandi da tastiera e mouse".
void keys_help_window(App& app);

}  // namespace koral
