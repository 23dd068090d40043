#include <imgui.h>

#include <optional>
#include <string>

#include "platform/file_explorer.hpp"
#include "ui/app.hpp"
#include "ui/menus.hpp"
#include "ui/panels.hpp"
#include "ui/windows.hpp"

namespace koral {

namespace {

constexpr float LOGO_SIZE = 20.0f;

// What was clicked in the menus this frame: an entry, or a window's entry of its menu.
struct Chosen {
  const MenuEntry* entry = nullptr;
  const SecondaryWindow* window = nullptr;
};

void menu(App& app, std::string_view name, Chosen& chosen) {
  if (!ImGui::BeginMenu(std::string(name).c_str())) return;
  for (const MenuEntry& e : menu_entries()) {
    if (e.menu != name) continue;
    switch (e.kind) {
      case MenuKind::Button:
        // Button entries close their menu, which the toolkit's menu entries do by themselves.
        if (ImGui::MenuItem(menu_label(e).c_str())) chosen.entry = &e;
        break;
      case MenuKind::Checkbox:
        // Checkbox entries only change their setting; the menu stays open.
        if (ImGui::Checkbox(std::string(e.label).c_str(), &(app.settings.*e.setting))) {
          chosen.entry = &e;
        }
        break;
      case MenuKind::Separator:
        ImGui::Separator();
        break;
      case MenuKind::Windows:
        for (const SecondaryWindow& w : secondary_windows()) {
          if (w.view_menu.empty()) continue;
          if (ImGui::MenuItem(std::string(w.view_menu).c_str())) chosen.window = &w;
        }
        break;
    }
  }
  ImGui::EndMenu();
}

}  // namespace

void menu_bar(App& app, ShellContext& shell, const FrameInputs& frame) {
  if (app.logo_texture) {
    ImGui::Image(app.logo_texture->toolkit_id(), ImVec2(LOGO_SIZE, LOGO_SIZE));
  }
  Chosen chosen;
  for (const std::string_view name : MENUS) menu(app, name, chosen);
  if (chosen.window) open_secondary_window(app, *chosen.window);
  if (!chosen.entry) return;
  const MenuEffects effects = chosen.entry->action(app, frame);
  if (effects.close_window) shell.request_close();
  if (effects.level) shell.set_window_level(*effects.level);
  // The explorer is not waited for, and a failure to start it is not reported.
  if (effects.explore) (void)open_in_explorer(*effects.explore);
}

}  // namespace koral
