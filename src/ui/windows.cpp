#include "ui/windows.hpp"

#include "ui/app.hpp"
#include "ui/panels.hpp"
#include "ui/recorder.hpp"

namespace koral {

void show_windows(App& app, ShellContext& /*shell*/, const FrameValues& frame) {
  follow_played_file(app, frame);
  follow_recorded_file(app, frame);
  if (app.settings_open) settings_window(app, frame);
  if (app.waterfall_settings_open) waterfall_settings_window(app);
  if (app.tune_open) tune_window(app, frame);
  if (app.call_list_open) call_list_window(app, frame);
  if (app.watch_list_open) watch_list_window(app);
  if (app.recorder_open) recorder_window(app);
  if (app.about_open) about_window(app);
  if (app.keys_help_open) keys_help_window(app);
}

}  // namespace koral
