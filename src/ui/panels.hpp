// User interface: the five panels of the main window and the secondary windows, each drawn
// inside the place the frame gives it.
#pragma once

#include "platform/shell/window_shell.hpp"
#include "ui/view.hpp"

namespace koral {

struct App;

// The menu bar's contents (the four menus), inside the toolkit's main menu bar.
void menu_bar(App& app, ShellContext& shell, const FrameInputs& frame);
// The toolbar's rows.
void toolbar(App& app, const FrameInputs& frame);
// The status bar's one row.
void status_bar(App& app, const FrameInputs& frame);
// The decoded text of the decoder at the receive frequency.
void decoded_text_panel(App& app, const FrameInputs& frame);
// The central panel: waterfall, scale, labels and whole-band strip, in the current window's
// content region.
void draw_central_panel(App& app, ShellContext& shell, const FrameInputs& frame);
// Every open secondary window, in their order, each with its outcome.
void show_windows(App& app, ShellContext& shell, const FrameInputs& frame);

}  // namespace koral
