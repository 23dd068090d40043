// User interface: what each entry of the menu bar's four menus does, apart from the drawing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/shell/window_shell.hpp"
#include "ui/view.hpp"

namespace koral {

struct App;

enum class MenuEntry : std::uint8_t {
  // "File"
  Exit,
  // "Vista"
  Recorder,
  CallList,
  WatchList,
  WaterfallSettings,
  Settings,
  DarkTheme,    // after its checkbox changed dark_mode
  AlwaysOnTop,  // after its checkbox changed always_on_top
  // "Comandi"
  TuneTo,
  GoToRx,
  WholeBand,
  Blind,  // after its checkbox changed blind
  // "Aiuto"
  Manual,
  KeysHelp,
  DataFolder,
  About,
};

// What an entry asks of the window shell and the system, beyond the App fields it sets.
struct MenuEffects {
  bool close_window = false;
  std::optional<WindowLevel> level{};
  std::optional<std::filesystem::path> explore{};  // to open in the file explorer

  bool operator==(const MenuEffects&) const = default;
};

// The entry's effect on the App, with the frame's values; `manual` is the manual found for the
// program, if any.
MenuEffects choose_menu_entry(App& app, MenuEntry entry, const FrameValues& frame,
                              const std::optional<std::filesystem::path>& manual);

inline constexpr std::string_view MANUAL_NOT_FOUND = "Manuale non trovato accanto al programma";

}  // namespace koral
