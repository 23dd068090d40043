/*
 * Draws three small ImGui windows from the constant tables and texts of info_windows.hpp. Each
 * window function passes a local open flag through begin_small to the toolkit, and clears its own
 * flag in app.windows once the close button has set the local one to false. None of them tests its
 * app.windows flag first, so calling one always draws the window.
 */
#include <imgui.h>

#include <string>

#include "ui/app.hpp"
#include "ui/info_windows.hpp"
#include "ui/windows.hpp"

namespace koral {

namespace {

const ImVec2 WATERFALL_SETTINGS_PLACE{80.0f, 420.0f};
const ImVec2 ABOUT_PLACE{480.0f, 200.0f};
const ImVec2 KEYS_HELP_PLACE{360.0f, 140.0f};
constexpr float SLIDER_WIDTH = 200.0f;

constexpr ImGuiWindowFlags SMALL_WINDOW = ImGuiWindowFlags_NoResize |
                                          ImGuiWindowFlags_AlwaysAutoResize |
                                          ImGuiWindowFlags_NoSavedSettings;

// FirstUseEver applies the place only while the window has no position yet, so one the user has
// moved stays put. A false result means collapsed or clipped; ImGui::End is due even then, so
// callers keep it outside their if.
bool begin_small(std::string_view title, ImVec2 place, bool& open) {
  ImGui::SetNextWindowPos(place, ImGuiCond_FirstUseEver);
  return ImGui::Begin(std::string(title).c_str(), &open, SMALL_WINDOW);
}

// A string_view need not end in a null character, hence the explicit end pointer.
void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

}  // namespace

void waterfall_settings_window(App& app) {
  bool open = true;
  if (begin_small(WATERFALL_SETTINGS_TITLE, WATERFALL_SETTINGS_PLACE, open)) {
    // Bound to the live settings: the palette follows while a slider moves. A value typed in
    // (Ctrl+click) is clamped too; the toolkit's clamp lets a NaN through.
    for (const PaletteSlider& s : PALETTE_SLIDERS) {
      float& value = app.settings.*s.field;
      // Taken before the slider runs, because the slider writes straight into the setting; a NaN
      // typed in falls back to this value.
      const float before = value;
      ImGui::SetNextItemWidth(SLIDER_WIDTH);
      if (ImGui::SliderFloat(std::string(s.label).c_str(), &value, s.min, s.max, "%.3f",
                             ImGuiSliderFlags_AlwaysClamp)) {
        value = palette_in_range(s, value, before);
      }
    }
  }
  ImGui::End();
  if (!open) app.windows.waterfall_settings_open = false;
}

void about_window(App& app) {
  bool open = true;
  if (begin_small(ABOUT_TITLE, ABOUT_PLACE, open)) {
    if (app.logo_texture) {
      ImGui::Image(app.logo_texture->toolkit_id(), ImVec2(ABOUT_LOGO_SIZE, ABOUT_LOGO_SIZE));
    }
    // Push and pop test the same pointer, so the font stack stays balanced without the font.
    if (app.fonts.strong22) ImGui::PushFont(app.fonts.strong22);
    text(PROGRAM_NAME);
    if (app.fonts.strong22) ImGui::PopFont();
    text("Decodificatore CW panoramico multicanale.");
    text("Scorri tutta la banda ricevuta mentre la ricezione resta ferma sulla tua frequenza.");
  }
  ImGui::End();
  if (!open) app.windows.about_open = false;
}

void keys_help_window(App& app) {
  bool open = true;
  if (begin_small(KEYS_HELP_TITLE, KEYS_HELP_PLACE, open)) {
    if (ImGui::BeginTable("keys", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
      for (const KeyHelp& k : KEYS_HELP) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        if (app.fonts.strong) ImGui::PushFont(app.fonts.strong);
        text(k.command);
        if (app.fonts.strong) ImGui::PopFont();
        ImGui::TableSetColumnIndex(1);
        text(k.description);
      }
      ImGui::EndTable();
    }
  }
  ImGui::End();
  if (!open) app.windows.keys_help_open = false;
}

}  // namespace koral
