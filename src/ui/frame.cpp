#include "ui/frame.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/app.hpp"
#include "ui/central/pictures.hpp"
#include "ui/frame_inputs.hpp"
#include "ui/keys.hpp"
#include "ui/panels.hpp"
#include "ui/params.hpp"
#include "ui/screenshot.hpp"
#include "ui/toolbar.hpp"

namespace koral {

namespace {

constexpr float TEXT_PANEL_MIN_HEIGHT = 48.0f;
constexpr float SPLITTER_HEIGHT = 5.0f;

// The layout alone places the panels: the user cannot move or resize them, ImGui stores no
// position for them, and a click does not raise one above the open windows.
constexpr ImGuiWindowFlags PANEL_FLAGS =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;

// A panel window spanning the display's width at `top`, `height` tall.
bool begin_panel(const char* id, float top, float height, ImGuiWindowFlags extra = 0) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0.0f, top));
  // At least one pixel, because ImGui takes a size of zero as a request to fit the content.
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, std::max(height, 1.0f)));
  return ImGui::Begin(id, nullptr, PANEL_FLAGS | extra);
}

void lay_out_panels(App& app, ShellContext& shell, const FrameInputs& frame) {
  const ImGuiIO& io = ImGui::GetIO();
  const ImGuiStyle& style = ImGui::GetStyle();
  const float width = io.DisplaySize.x;
  const float display_h = io.DisplaySize.y;

  // The bar is as tall as the 20-point logo at its start.
  float menu_h = 0.0f;
  const ImVec2 padding = style.FramePadding;
  ImGui::PushStyleVar(
      ImGuiStyleVar_FramePadding,
      ImVec2(padding.x, std::max(padding.y, (20.0f - ImGui::GetFontSize()) / 2.0f)));
  if (ImGui::BeginMainMenuBar()) {
    menu_h = ImGui::GetWindowHeight();
    menu_bar(app, shell, frame);
    ImGui::EndMainMenuBar();
  }
  ImGui::PopStyleVar();

  // The toolbar's height follows its rows: the window fits its content of the last frame.
  ImGui::SetNextWindowPos(ImVec2(0.0f, menu_h));
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, display_h));
  float toolbar_h = 0.0f;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                      ImVec2(TOOLBAR_WINDOW_PADDING_X, style.WindowPadding.y));
  const bool toolbar_shown =
      ImGui::Begin("##toolbar", nullptr, PANEL_FLAGS | ImGuiWindowFlags_AlwaysAutoResize);
  ImGui::PopStyleVar();
  if (toolbar_shown) {
    toolbar_h = ImGui::GetWindowHeight();
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    toolbar(app, frame);
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
  } else {
    toolbar_h = ImGui::GetWindowHeight();
  }
  ImGui::End();
  app.panels.toolbar = toolbar_h;

  const float status_h = ImGui::GetFrameHeight() + style.WindowPadding.y * 2.0f;
  if (begin_panel("##status", display_h - status_h, status_h, ImGuiWindowFlags_NoScrollbar)) {
    status_bar(app, frame);
  }
  ImGui::End();

  const float top = menu_h + toolbar_h;
  const float room = display_h - status_h - top;
  const float text_max = std::max(TEXT_PANEL_MIN_HEIGHT, room - 50.0f);
  // The height the user chose stays chosen while the window is too small for it.
  const float text_h = std::clamp(app.panels.text_panel, TEXT_PANEL_MIN_HEIGHT, text_max);
  const float text_top = display_h - status_h - text_h;
  if (begin_panel("##decoded", text_top, text_h,
                  ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    // Its top edge drags the panel's height.
    const ImVec2 origin = ImGui::GetWindowPos();
    ImGui::SetCursorScreenPos(origin);
    ImGui::InvisibleButton("##resize", ImVec2(width, SPLITTER_HEIGHT));
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    }
    if (ImGui::IsItemActive() && io.MouseDelta.y != 0.0f) {
      app.panels.text_panel = std::clamp(text_h - io.MouseDelta.y, TEXT_PANEL_MIN_HEIGHT, text_max);
    }
    ImGui::SetCursorScreenPos(
        ImVec2(origin.x + style.WindowPadding.x, origin.y + style.WindowPadding.y));
    decoded_text_panel(app, frame);
  }
  ImGui::End();

  const float central_h = std::max(text_top - top, 1.0f);
  // No padding and no border: the panel's areas reach the window's edges.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  if (begin_panel("##central", top, central_h,
                  ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    draw_central_panel(app, shell, frame);
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  app.panels.central = central_h;
}

}  // namespace

bool autosave_due(MonoTime last, MonoTime now) { return now - last > AUTOSAVE_PERIOD; }

void autosave(App& app, MonoTime now) {
  if (app.screenshot || !autosave_due(app.last_autosave, now)) return;
  app.last_autosave = now;
  app.settings.hz_per_px = app.view.view_hz_per_px;
  save_data_files(app);
}

void while_hidden(App& app, ShellContext& shell) {
  autosave(app, MonoClock::now());
  shell.repaint_after(HIDDEN_CALL_AFTER);
}

void update(App& app, ShellContext& shell) {
  // The engine is read once, with the rows that arrived for the central panel's pictures.
  const ImGuiIO& io = ImGui::GetIO();
  if (!app.central_cache) app.central_cache = std::make_shared<CentralPanelCache>();
  FrameInputs& inputs = app.frame_inputs;
  read_frame_inputs(app.engine.engine_state, inputs, app.central_cache->rows,
                    rows_wanted(io.DisplaySize.x));
  inputs.axis_pixels = axis_pixels(app.panels.central, io.DisplaySize.y);
  const FrameInputs& frame = inputs;

  if (app.screenshot) screenshot_step(app, shell, frame);

  if (!io.WantTextInput && !shell.key_presses().empty()) {
    const ShortcutKeys keys = shortcut_keys_from(shell.key_presses(), io.KeyCtrl);
    apply_shortcut_keys(app, keys, frame.decoders, frame, frame.starts_taken,
                        frame.source_started);
  }

  // The toolkit closes menus and drop-downs on Escape only with its keyboard navigation on,
  // which would take the arrow keys from the station stepping.
  if (escape_pressed(shell.key_presses()) &&
      ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
    ImGui::ClosePopupToLevel(0, true);
  }

  lay_out_panels(app, shell, frame);
  show_windows(app, shell, frame);
  push_params(app);
  autosave(app, MonoClock::now());
  shell.repaint_after(REPAINT_AFTER);
}

}  // namespace koral
