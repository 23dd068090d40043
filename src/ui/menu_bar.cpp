/*
 * Draws the logo and the menus and carries out what was picked in the frame. The menus only record
 * the picked entry; menu_bar acts on it after they are drawn, first through choose_menu_entry and
 * then by passing the returned effects to the shell and the file explorer. Checkboxes differ in
 * that the toolkit writes the setting while drawing, so the new value is in place before the entry
 * is carried out.
 */
#include <imgui.h>

#include <optional>

#include "platform/file_explorer.hpp"
#include "ui/app.hpp"
#include "ui/manual.hpp"
#include "ui/menus.hpp"
#include "ui/panels.hpp"

namespace koral {

namespace {

constexpr float LOGO_SIZE = 20.0f;

// Button entries close their menu, which the toolkit's menu entries do by themselves.
void button(const char* label, MenuEntry entry, std::optional<MenuEntry>& chosen) {
  // An entry that was not clicked leaves chosen alone, so one variable can pass through all the
  // menus.
  if (ImGui::MenuItem(label)) chosen = entry;
}

// Checkbox entries only change their setting; the menu stays open.
void checkbox(const char* label, bool& value, MenuEntry entry, std::optional<MenuEntry>& chosen) {
  // Checkbox returns true only in the frame of the change, so an unchanged setting triggers
  // nothing.
  if (ImGui::Checkbox(label, &value)) chosen = entry;
}

std::optional<MenuEntry> menus(App& app) {
  std::optional<MenuEntry> chosen;
  // EndMenu may be called only when BeginMenu returned true, so it belongs inside the block, here
  // and in the menus below.
  if (ImGui::BeginMenu("File")) {
    button("Esci", MenuEntry::Exit, chosen);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Vista")) {
    button("Registratore", MenuEntry::Recorder, chosen);
    button("Lista nominativi", MenuEntry::CallList, chosen);
    button("Lista di controllo", MenuEntry::WatchList, chosen);
    button("Impostazioni cascata…", MenuEntry::WaterfallSettings, chosen);
    button("Impostazioni…", MenuEntry::Settings, chosen);
    ImGui::Separator();
    checkbox("Tema scuro", app.settings.dark_mode, MenuEntry::DarkTheme, chosen);
    checkbox("Sempre in primo piano", app.settings.always_on_top, MenuEntry::AlwaysOnTop, chosen);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Comandi")) {
    button("Sintonizza a…   Ctrl+F", MenuEntry::TuneTo, chosen);
    button("Vai a RX   Home", MenuEntry::GoToRx, chosen);
    button("Mostra tutta la banda", MenuEntry::WholeBand, chosen);
    ImGui::Separator();
    checkbox("Modalità BLIND (niente decodifica)", app.settings.blind, MenuEntry::Blind, chosen);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Aiuto")) {
    button("Manuale d'uso", MenuEntry::Manual, chosen);
    button("Comandi da tastiera e mouse", MenuEntry::KeysHelp, chosen);
    button("Cartella dati", MenuEntry::DataFolder, chosen);
    button("Informazioni", MenuEntry::About, chosen);
    ImGui::EndMenu();
  }
  return chosen;
}

}  // namespace

void menu_bar(App& app, ShellContext& shell, const FrameValues& frame) {
  if (app.logo_texture) {
    ImGui::Image(app.logo_texture->toolkit_id(), ImVec2(LOGO_SIZE, LOGO_SIZE));
  }
  const std::optional<MenuEntry> chosen = menus(app);
  if (!chosen) return;
  // The search asks the file system, so it runs only for the manual's own entry; the others pass
  // nullopt.
  const std::optional<std::filesystem::path> manual =
      *chosen == MenuEntry::Manual ? find_manual() : std::nullopt;
  const MenuEffects effects = choose_menu_entry(app, *chosen, frame, manual);
  if (effects.close_window) shell.request_close();
  if (effects.level) shell.set_window_level(*effects.level);
  // The explorer is not waited for, and a failure to start it is not reported.
  if (effects.explore) (void)open_in_explorer(*effects.explore);
}

}  // namespace koral
