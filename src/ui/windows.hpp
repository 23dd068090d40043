// User interface: the secondary windows as one table, read both by the frame (each open window
// drawn in the table's order, its outcome carried out right after it, in the same frame) and by
// the "Vista" menu (the rows with an entry there, in the same order). A new window is a row of
// the table and its pair of files: x.cpp with its rules, x_draw.cpp with its drawing.
#pragma once

#include <span>
#include <string_view>

#include "platform/shell/window_shell.hpp"
#include "ui/view.hpp"

namespace koral {

struct App;

// Which secondary windows are open.
struct WindowFlags {
  bool settings_open = false;
  bool settings_to_front = false;  // asked for again while open
  bool waterfall_settings_open = false;
  bool recorder_open = false;
  bool call_list_open = false;
  bool watch_list_open = false;
  bool tune_open = false;
  bool about_open = false;
  bool keys_help_open = false;
};

struct SecondaryWindow {
  std::string_view title;
  std::string_view view_menu;  // its entry in the "Vista" menu; empty: none there
  bool WindowFlags::*open;     // drawn while set; its close button clears it
  // What its menu entry does; nullptr: it sets the open flag.
  void (*open_window)(App& app);
  // Draws the window and carries out what it asked for.
  void (*draw)(App& app, const FrameInputs& frame);
};

std::span<const SecondaryWindow> secondary_windows();

// The window's menu entry: open_window, or the open flag set.
void open_secondary_window(App& app, const SecondaryWindow& window);

// "Impostazioni".
void settings_window(App& app, const FrameInputs& frame);
// "Impostazioni cascata".
void waterfall_settings_window(App& app);
// "Sintonizza a frequenza".
void tune_window(App& app, const FrameInputs& frame);
// "Lista nominativi".
void call_list_window(App& app, const FrameInputs& frame);
// "Lista di controllo".
void watch_list_window(App& app);
// "Registratore I/Q".
void recorder_window(App& app);
// "Informazioni".
void about_window(App& app);
// "Comandi da tastiera e mouse".
void keys_help_window(App& app);

inline constexpr std::string_view SETTINGS_TITLE = "Impostazioni";

}  // namespace koral
