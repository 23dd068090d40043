/*
 * Switches the toolkit between its dark and light looks and stores the choice outside screenshot
 * mode.
 */
#include "ui/theme.hpp"

#include <imgui.h>

#include "ui/app.hpp"

namespace koral {

void set_theme_visuals(bool dark) {
  if (dark) {
    ImGui::StyleColorsDark();
  } else {
    ImGui::StyleColorsLight();
  }
}

void apply_theme(App& app) {
  set_theme_visuals(app.settings.dark_mode);
  if (!app.screenshot) save_settings(app.settings, app.data_dir);
}

}  // namespace koral
