/*
 * Draws the decoded-text panel for one frame: it picks the decoder, writes a header line, then
 * wraps the coloured text into a scrolling child window. With no decoder in range it shows a
 * single line and returns early. The text passes through two static buffers, first coloured, then
 * laid out; the placed pieces refer to the first by offset, so both must be refilled in that order
 * before drawing.
 */
#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "ui/app.hpp"
#include "ui/decoded_text.hpp"
#include "ui/panels.hpp"

namespace koral {

namespace {

constexpr float TEXT_FONT_SIZE = 14.0f;

}  // namespace

void decoded_text_panel(App& app, const FrameInputs& frame) {
  const Settings& settings = app.settings;
  const DecodedTextColours colours = decoded_text_colours(settings.dark_mode);
  const std::optional<std::size_t> i =
      chosen_decoder(frame.decoders, settings.rx_hz, settings.filter_bw);
  // Points into frame.decoders, so it holds only while that list is left unchanged.
  const DecoderSnapshot* chosen = i ? &frame.decoders[*i] : nullptr;

  if (!chosen) {
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, colours.no_station);
    ImGui::TextUnformatted(no_station_text(settings.rx_hz).c_str());
    ImGui::PopStyleColor();
    return;
  }

  const DecoderHeader header = decoder_header_texts(chosen->freq_hz, chosen->wpm, chosen->snr_db);
  ImFont* strong = app.fonts.strong ? app.fonts.strong : ImGui::GetFont();
  ImGui::PushFont(strong);
  ImGui::TextUnformatted(header.frequency.c_str());
  ImGui::PopFont();
  ImGui::SameLine();
  ImGui::TextUnformatted(header.speed.c_str());
  ImGui::SameLine();
  ImGui::TextUnformatted(header.snr.c_str());
  if (chosen->best_call) {
    ImGui::SameLine();
    ImGui::PushFont(strong);
    ImGui::PushStyleColor(ImGuiCol_Text, colours.best_call);
    ImGui::TextUnformatted(chosen->best_call->c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
  }

  // Rebuilt every frame; kept between frames only for their buffers (GUI thread only).
  static ColouredText text;
  static TextLayout layout;
  colour_decoded_text(chosen->text, colours, text);
  const float wrap_width = std::max(ImGui::GetContentRegionAvail().x - TEXT_WRAP_MARGIN, 1.0f);

  if (ImGui::BeginChild("##decoded_text", ImVec2(0.0f, 0.0f), false)) {
    ImFont* font = app.fonts.mono14 ? app.fonts.mono14 : ImGui::GetFont();
    // Measuring and drawing share this size, so the wrapping matches what is painted; mono14 is
    // used at the size it was loaded with.
    const float size = app.fonts.mono14 ? font->FontSize : TEXT_FONT_SIZE;
    lay_out_text(
        text, wrap_width,
        [&](std::string_view s) {
          return font->CalcTextSizeA(size, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
        },
        layout);
    // The cursor position already includes the scroll, so pieces are drawn at origin plus their
    // line's offset without subtracting view_top.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float line_h = size;
    // Only the lines in view are drawn.
    const float view_top = ImGui::GetScrollY();
    const float view_bottom = view_top + ImGui::GetWindowHeight();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (const PlacedPiece& p : layout.pieces) {
      const float y = static_cast<float>(p.line) * line_h;
      if (y + line_h < view_top || y > view_bottom) continue;
      draw->AddText(font, size, ImVec2(origin.x + p.x, origin.y + y), p.colour,
                    text.text.data() + p.begin, text.text.data() + p.end);
    }
    // Text added to the draw list takes no layout space; this reserves the full height, which
    // gives the child its scroll range.
    ImGui::Dummy(ImVec2(wrap_width, static_cast<float>(layout.lines) * line_h));
    // The newest text stays in view unless the user scrolled back.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  }
  // Required even when BeginChild returned false.
  ImGui::EndChild();
}

}  // namespace koral
