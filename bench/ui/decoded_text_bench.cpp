// The decoded-text panel with a decoder whose text is full (the decoder's text limit): the
// snapshot chosen from the frame's copy, its words classified and coloured, laid out within the
// panel's width and drawn, as each frame does it.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "engine/decoder_pool.hpp"
#include "support/gui/fake_shell.hpp"
#include "ui/app.hpp"
#include "ui/decoded_text.hpp"
#include "ui/fonts.hpp"
#include "ui/panels.hpp"

namespace koral {
namespace {

// Words as a band gives them: calls, reports, abbreviations and plain words.
std::vector<TextEntry> full_text() {
  const char* words[] = {"CQ", "CQ", "DE",       "QX7MZT", "QX7MZT", "K",   "UR",     "599", "5NN",
                         "TU", "73", "QJ8WVN/P", "NAME",   "GIANNI", "QTH", "MILANO", "BK"};
  std::vector<TextEntry> text;
  for (std::size_t i = 0; text.size() < TEXT_LIMIT; ++i) {
    for (const char* c = words[i % std::size(words)]; *c && text.size() < TEXT_LIMIT; ++c) {
      text.push_back({static_cast<char32_t>(*c), 8.0f + static_cast<float>(i % 9)});
    }
    if (text.size() < TEXT_LIMIT) text.push_back({U' ', 0.0f});
  }
  return text;
}

void BM_DecodedTextPanel(benchmark::State& state) {
  test::HeadlessGui gui(1360.0f, 820.0f);
  test::FakeShell shell;
  App app;
  app.settings = default_settings("/nonexistent");
  app.fonts = load_fonts();
  DecoderSnapshot d;
  d.freq_hz = app.settings.rx_hz;
  d.best_call = "QX7MZT";
  d.text = full_text();
  FrameInputs frame;
  frame.decoders = {d};
  const auto panel = [&] {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 700.0f));
    ImGui::SetNextWindowSize(ImVec2(1360.0f, 96.0f));
    ImGui::Begin("##decoded", nullptr, ImGuiWindowFlags_NoDecoration);
    decoded_text_panel(app, frame);
    ImGui::End();
  };
  gui.frame(shell, panel);
  for (auto _ : state) {
    gui.begin_frame(0.03f);
    const auto t0 = std::chrono::steady_clock::now();
    panel();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    gui.end_frame();
  }
  state.counters["entries"] = static_cast<double>(d.text.size());
}
BENCHMARK(BM_DecodedTextPanel)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace koral
