#include <imgui.h>

#include "ui/app.hpp"
#include "ui/panels.hpp"

namespace koral {

void menu_bar(App& /*app*/, ShellContext& shell, const FrameValues& /*frame*/) {
  if (ImGui::BeginMenu("File")) {
    if (ImGui::MenuItem("Esci")) shell.request_close();
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Vista")) ImGui::EndMenu();
  if (ImGui::BeginMenu("Comandi")) ImGui::EndMenu();
  if (ImGui::BeginMenu("Aiuto")) ImGui::EndMenu();
}

}  // namespace koral
