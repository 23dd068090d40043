// User interface: the menu bar's four menus as a table of entries. Each entry names its menu,
// its label, the shortcut written after it and what it does; the "Vista" menu's windows come
// from the table of secondary windows.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/settings.hpp"
#include "platform/shell/window_shell.hpp"
#include "ui/view.hpp"

namespace koral {

struct App;

// What an entry asks of the window shell and the system, beyond the App fields it sets.
struct MenuEffects {
  bool close_window = false;
  std::optional<WindowLevel> level{};
  std::optional<std::filesystem::path> explore{};  // to open in the file explorer

  bool operator==(const MenuEffects&) const = default;
};

enum class MenuKind : std::uint8_t {
  Button,    // closes its menu
  Checkbox,  // changes its setting; the menu stays open
  Separator,
  Windows,  // the secondary windows that have an entry in this menu
};

struct MenuEntry {
  std::string_view menu;
  MenuKind kind = MenuKind::Button;
  std::string_view label{};
  std::string_view shortcut{};        // written after the label; empty: none
  bool Settings::*setting = nullptr;  // a checkbox's
  // A button's effect, or a checkbox's once its setting changed.
  MenuEffects (*action)(App& app, const FrameInputs& frame) = nullptr;
};

inline constexpr std::array<std::string_view, 4> MENUS{"File", "Vista", "Comandi", "Aiuto"};

std::span<const MenuEntry> menu_entries();

// The label as the menu shows it: the shortcut three spaces after it.
std::string menu_label(const MenuEntry& entry);

// The entry of that menu with that label (a window's entry in "Vista" included) carried out, as
// a click on it; nothing when there is none.
std::optional<MenuEffects> choose_menu_entry(App& app, std::string_view menu,
                                             std::string_view label, const FrameInputs& frame);

// "Manuale d'uso" with the manual found for the program, if any.
MenuEffects open_manual(App& app, const std::optional<std::filesystem::path>& manual);

inline constexpr std::string_view MANUAL_NOT_FOUND = "Manuale non trovato accanto al programma";

}  // namespace koral
