#include <imgui.h>

#include <string>

#include "ui/app.hpp"
#include "ui/frequency_scale.hpp"
#include "ui/panels.hpp"

namespace koral {

// For now the panel says which slice is received and how many decoders run.
void draw_waterfall_panel(App& app, ShellContext& /*shell*/) {
  struct Seen {
    double lo = 0.0;
    double hi = 0.0;
    std::size_t decoders = 0;
  };
  const Seen seen = app.engine_state.with([](const EngineState& s) {
    return Seen{.lo = s.centre_hz - s.sample_rate / 2.0,
                .hi = s.centre_hz + s.sample_rate / 2.0,
                .decoders = s.decoders.size()};
  });
  ImGui::SetCursorPos(ImVec2(12.0f, 12.0f));
  ImGui::Text("Banda ricevuta %s\u2013%s kHz", format_khz(seen.lo).c_str(),
              format_khz(seen.hi).c_str());
  ImGui::SetCursorPosX(12.0f);
  ImGui::Text("Decoder: %zu", seen.decoders);
}

}  // namespace koral
