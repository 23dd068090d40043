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
  // The toolkit's windows and menus let what lies under them show through a little: over the
  // waterfall or another window their text is harder to read.
  ImVec4* colours = ImGui::GetStyle().Colors;
  colours[ImGuiCol_WindowBg].w = 1.0f;
  colours[ImGuiCol_PopupBg].w = 1.0f;
}

void apply_theme(App& app) {
  set_theme_visuals(app.settings.dark_mode);
  if (!app.screenshot) save_settings_now(app);
}

}  // namespace koral
