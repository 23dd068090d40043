/*
 * Holds the table of menu entries with the actions behind them, and carries out an entry by its
 * menu and label without any drawing. An action changes App directly and returns only what the
 * window shell or the system has to do; the caller applies that. A checkbox's action never toggles
 * its setting: it expects the new value to be there already and only makes it take effect.
 */
#include "ui/menus.hpp"

#include <array>

#include "platform/file_system.hpp"
#include "ui/app.hpp"
#include "ui/call_windows.hpp"
#include "ui/manual.hpp"
#include "ui/params.hpp"
#include "ui/theme.hpp"
#include "ui/windows.hpp"

namespace koral {

namespace {

MenuEffects exit_program(App&, const FrameInputs&) { return MenuEffects{.close_window = true}; }

MenuEffects theme(App& app, const FrameInputs&) {
  apply_theme(app);
  return {};
}

// Takes effect at once; the setting is saved with the next automatic save.
MenuEffects window_level(App& app, const FrameInputs&) {
  return MenuEffects{.level = app.settings.always_on_top ? WindowLevel::AlwaysOnTop
                                                         : WindowLevel::Normal};
}

MenuEffects tune_box(App& app, const FrameInputs&) {
  open_tune_box(app);
  return {};
}

MenuEffects view_on_rx(App& app, const FrameInputs&) {
  go_to_rx(app.view, app.settings);
  return {};
}

MenuEffects whole_band(App& app, const FrameInputs& frame) {
  show_whole_band(app.view, frame, app.engine.caught_up(frame.starts_taken));
  return {};
}

// The checkbox has already changed the setting; this only marks the engine's parameters as
// changed.
MenuEffects blind(App& app, const FrameInputs&) {
  app.engine.params_changed = true;
  return {};
}

MenuEffects manual(App& app, const FrameInputs&) { return open_manual(app, find_manual()); }

MenuEffects keys_help(App& app, const FrameInputs&) {
  app.windows.keys_help_open = true;
  return {};
}

// The folder is created first so that there is one to show; the path is returned even if that
// failed.
MenuEffects data_folder(App& app, const FrameInputs&) {
  (void)make_folders(app.data_dir);  // failure ignored
  return MenuEffects{.explore = app.data_dir};
}

MenuEffects about(App& app, const FrameInputs&) {
  app.windows.about_open = true;
  return {};
}

// Rows appear in their menu in this order, and a row's menu name must equal one in MENUS to be
// drawn. A checkbox needs both setting and action, since the drawing code uses them without a null
// test. The Windows row stands for all the secondary windows with a menu label.
const auto ENTRIES = std::to_array<MenuEntry>({
    {"File", MenuKind::Button, "Esci", {}, nullptr, &exit_program},
    {"Vista", MenuKind::Windows},
    {"Vista", MenuKind::Separator},
    {"Vista", MenuKind::Checkbox, "Tema scuro", {}, &Settings::dark_mode, &theme},
    {"Vista",
     MenuKind::Checkbox,
     "Sempre in primo piano",
     {},
     &Settings::always_on_top,
     &window_level},
    {"Comandi", MenuKind::Button, "Sintonizza a…", "Ctrl+F", nullptr, &tune_box},
    {"Comandi", MenuKind::Button, "Vai a RX", "Home", nullptr, &view_on_rx},
    {"Comandi", MenuKind::Button, "Mostra tutta la banda", {}, nullptr, &whole_band},
    {"Comandi", MenuKind::Separator},
    {"Comandi",
     MenuKind::Checkbox,
     "Modalità BLIND (niente decodifica)",
     {},
     &Settings::blind,
     &blind},
    {"Aiuto", MenuKind::Button, "Manuale d'uso", {}, nullptr, &manual},
    {"Aiuto", MenuKind::Button, "Comandi da tastiera e mouse", {}, nullptr, &keys_help},
    {"Aiuto", MenuKind::Button, "Cartella dati", {}, nullptr, &data_folder},
    {"Aiuto", MenuKind::Button, "Informazioni", {}, nullptr, &about},
});

}  // namespace

std::span<const MenuEntry> menu_entries() { return ENTRIES; }

// "Vai a RX" with "Home" becomes "Vai a RX   Home". choose_menu_entry compares the bare label,
// without the shortcut.
std::string menu_label(const MenuEntry& entry) {
  std::string label(entry.label);
  if (!entry.shortcut.empty()) label += "   " + std::string(entry.shortcut);
  return label;
}

std::optional<MenuEffects> choose_menu_entry(App& app, std::string_view menu,
                                             std::string_view label, const FrameInputs& frame) {
  for (const MenuEntry& e : ENTRIES) {
    if (e.menu != menu) continue;
    if (e.kind == MenuKind::Windows) {
      for (const SecondaryWindow& w : secondary_windows()) {
        // An empty view_menu marks a window without an entry, so an empty label must not match it.
        if (w.view_menu.empty() || w.view_menu != label) continue;
        open_secondary_window(app, w);
        return MenuEffects{};
      }
    } else if (e.action && e.label == label) {
      // Separators have no action, so an empty label does not match them either.
      return e.action(app, frame);
    }
  }
  // Distinct from empty effects, which mean that the entry was carried out and asks for nothing
  // more.
  return std::nullopt;
}

MenuEffects open_manual(App& app, const std::optional<std::filesystem::path>& manual) {
  if (!manual) {
    app.status_line = std::string(MANUAL_NOT_FOUND);
    return {};
  }
  return MenuEffects{.explore = *manual};
}

}  // namespace koral
