#include "ui/menus.hpp"

#include "platform/file_system.hpp"
#include "ui/app.hpp"
#include "ui/call_windows.hpp"
#include "ui/params.hpp"
#include "ui/settings_window.hpp"
#include "ui/theme.hpp"

namespace koral {

MenuEffects choose_menu_entry(App& app, MenuEntry entry, const FrameValues& frame,
                              const std::optional<std::filesystem::path>& manual) {
  MenuEffects effects;
  switch (entry) {
    case MenuEntry::Exit:
      effects.close_window = true;
      break;
    case MenuEntry::Recorder:
      app.recorder_open = true;
      break;
    case MenuEntry::CallList:
      app.call_list_open = true;
      break;
    case MenuEntry::WatchList:
      app.watch_list_open = true;
      break;
    case MenuEntry::WaterfallSettings:
      app.waterfall_settings_open = true;
      break;
    case MenuEntry::Settings:
      open_settings_dialog(app);
      break;
    case MenuEntry::DarkTheme:
      apply_theme(app);
      break;
    case MenuEntry::AlwaysOnTop:
      // Takes effect at once; the setting is saved with the next automatic save.
      effects.level = app.settings.always_on_top ? WindowLevel::AlwaysOnTop : WindowLevel::Normal;
      break;
    case MenuEntry::TuneTo:
      open_tune_box(app);
      break;
    case MenuEntry::GoToRx:
      go_to_rx(app);
      break;
    case MenuEntry::WholeBand:
      show_whole_band(app, frame);
      break;
    case MenuEntry::Blind:
      push_params(app);
      break;
    case MenuEntry::Manual:
      if (manual) {
        effects.explore = *manual;
      } else {
        app.status_line = std::string(MANUAL_NOT_FOUND);
      }
      break;
    case MenuEntry::KeysHelp:
      app.keys_help_open = true;
      break;
    case MenuEntry::DataFolder: {
      (void)make_folders(app.data_dir);  // failure ignored
      effects.explore = app.data_dir;
      break;
    }
    case MenuEntry::About:
      app.about_open = true;
      break;
  }
  return effects;
}

}  // namespace koral
