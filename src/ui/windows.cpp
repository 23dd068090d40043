/*
 * Keeps the secondary windows in one constant table whose rows pair a flag in the App with the
 * functions that open and draw the window. Each frame runs the two file followers, then walks the
 * table and draws the rows whose flag is set. Opening a window goes through the same rows, so both
 * paths share one flag.
 */
#include "ui/windows.hpp"

#include <array>

#include "ui/app.hpp"
#include "ui/call_windows.hpp"
#include "ui/info_windows.hpp"
#include "ui/panels.hpp"
#include "ui/recorder.hpp"
#include "ui/settings_window.hpp"

namespace koral {

namespace {

// In the order of the "Vista" menu; the windows without an entry there follow.
const std::array<SecondaryWindow, 8> WINDOWS{{
    {RECORDER_TITLE, "Registratore", &WindowFlags::recorder_open, nullptr,
     [](App& app, const FrameInputs&) { recorder_window(app); }},
    {CALL_LIST_TITLE, "Lista nominativi", &WindowFlags::call_list_open, nullptr, &call_list_window},
    {WATCH_LIST_TITLE, "Lista di controllo", &WindowFlags::watch_list_open, nullptr,
     [](App& app, const FrameInputs&) { watch_list_window(app); }},
    {WATERFALL_SETTINGS_TITLE, "Impostazioni cascata…", &WindowFlags::waterfall_settings_open,
     nullptr, [](App& app, const FrameInputs&) { waterfall_settings_window(app); }},
    {SETTINGS_TITLE, "Impostazioni…", &WindowFlags::settings_open, &open_settings_dialog,
     &settings_window},
    {TUNE_TITLE, "", &WindowFlags::tune_open, &open_tune_box, &tune_window},
    {KEYS_HELP_TITLE, "", &WindowFlags::keys_help_open, nullptr,
     [](App& app, const FrameInputs&) { keys_help_window(app); }},
    {ABOUT_TITLE, "", &WindowFlags::about_open, nullptr,
     [](App& app, const FrameInputs&) { about_window(app); }},
}};

}  // namespace

std::span<const SecondaryWindow> secondary_windows() { return WINDOWS; }

void open_secondary_window(App& app, const SecondaryWindow& window) {
  if (window.open_window) {
    window.open_window(app);
  } else {
    // The member pointer picks this row's flag inside the App's own WindowFlags, so the constant
    // table holds no window state.
    app.windows.*window.open = true;
  }
}

void show_windows(App& app, ShellContext& /*shell*/, const FrameInputs& frame) {
  // Both followers run every frame, even with no window open, and before the drawing, so windows
  // see what they updated.
  follow_played_file(app, frame);
  follow_recorded_file(app, frame);
  for (const SecondaryWindow& w : WINDOWS) {
    // The flag is read when its row is reached: a window opened by an earlier row's drawing
    // appears in this frame, one opened by a later row's in the next.
    if (app.windows.*w.open) w.draw(app, frame);
  }
}

}  // namespace koral
