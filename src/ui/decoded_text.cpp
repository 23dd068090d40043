/*
 * Shows the text of the decoder nearest the receive frequency, with a header line above it. Each
 * frame the panel picks a decoder and copies it under the engine's lock, then cuts its text into
 * words and spaces, colours each word by its kind and weakest character, wraps the pieces to the
 * panel's width and draws the lines in view. The choosing, classifying and colouring functions
 * don't touch ImGui or the App.
 */
#include "ui/decoded_text.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "morse/callsign.hpp"
#include "platform/utf8.hpp"
#include "ui/app.hpp"
#include "ui/frequency_scale.hpp"
#include "ui/panels.hpp"

namespace koral {

namespace {

constexpr DecodedTextColours DARK{
    .call = rgb(255, 95, 95),
    .call_dim = rgb(160, 90, 90),
    .report = rgb(255, 120, 210),
    .report_dim = rgb(160, 95, 140),
    .abbreviation = rgb(110, 165, 255),
    .abbreviation_dim = rgb(85, 110, 160),
    .other = rgb(225, 225, 225),
    .other_dim = rgb(140, 140, 140),
    .space = rgb(160, 160, 160),
    .no_station = rgb(140, 140, 140),
    .best_call = rgb(255, 95, 95),
};

constexpr DecodedTextColours LIGHT{
    .call = rgb(210, 0, 0),
    .call_dim = rgb(235, 140, 140),
    .report = rgb(220, 50, 170),
    .report_dim = rgb(240, 170, 220),
    .abbreviation = rgb(20, 60, 220),
    .abbreviation_dim = rgb(140, 160, 240),
    .other = rgb(0, 0, 0),
    .other_dim = rgb(160, 160, 160),
    .space = rgb(160, 160, 160),
    .no_station = rgb(160, 160, 160),
    .best_call = rgb(210, 0, 0),
};

// By length, so that a word is compared only with the abbreviations of its own length.
constexpr std::array<std::string_view, 3> ABBREVIATIONS_1{"?", "K", "R"};
constexpr std::array<std::string_view, 13> ABBREVIATIONS_2{"CQ", "DE", "TU", "KN", "BK", "73", "UR",
                                                           "RR", "NR", "GL", "FB", "DX", "SK"};
constexpr std::array<std::string_view, 5> ABBREVIATIONS_3{"QRZ", "QSL", "AGN", "QRL", "PSE"};
constexpr std::array<std::string_view, 4> ABBREVIATIONS_4{"TEST", "QRZ?", "AGN?", "QRL?"};

template <std::size_t N>
bool among(std::string_view word, const std::array<std::string_view, N>& list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// The least distance searched on either side of the receive frequency, so that a narrow filter
// still finds a station slightly off tune.
constexpr float DEFAULT_WINDOW_HZ = 40.0f;
// Used only when the 14-point monospaced font is missing and ImGui's current font stands in.
constexpr float TEXT_FONT_SIZE = 14.0f;

}  // namespace

Colour DecodedTextColours::word(WordKind kind, bool dim) const {
  switch (kind) {
    case WordKind::Call:
      return dim ? call_dim : call;
    case WordKind::Report:
      return dim ? report_dim : report;
    case WordKind::Abbreviation:
      return dim ? abbreviation_dim : abbreviation;
    case WordKind::Other:
      break;
  }
  // Other words come here, and so would a kind without a case of its own.
  return dim ? other_dim : other;
}

DecodedTextColours decoded_text_colours(bool dark_mode) { return dark_mode ? DARK : LIGHT; }

// The length counts bytes and the comparison is exact, so lower-case text matches nothing.
bool is_abbreviation(std::string_view word) {
  switch (word.size()) {
    case 1:
      return among(word, ABBREVIATIONS_1);
    case 2:
      return among(word, ABBREVIATIONS_2);
    case 3:
      return among(word, ABBREVIATIONS_3);
    case 4:
      return among(word, ABBREVIATIONS_4);
    default:
      return false;
  }
}

// The first test that accepts the word decides, so a call sign wins over a report and a report
// over an abbreviation.
WordKind word_kind(std::string_view word) {
  if (is_callsign(word)) return WordKind::Call;
  if (is_report(word)) return WordKind::Report;
  if (is_abbreviation(word)) return WordKind::Abbreviation;
  return WordKind::Other;
}

std::optional<std::size_t> chosen_decoder(const std::vector<DecoderSnapshot>& decoders,
                                          double rx_hz, float filter_bw) {
  // Half the filter's width, but at least 40 Hz: a 50 Hz filter gives 40, a 200 Hz filter 100.
  const double window =
      std::max(static_cast<double>(filter_bw) / 2.0, static_cast<double>(DEFAULT_WINDOW_HZ));
  std::optional<std::size_t> best;
  double best_distance = 0.0;
  for (std::size_t i = 0; i < decoders.size(); ++i) {
    const double distance = std::fabs(decoders[i].freq_hz - rx_hz);
    // A NaN distance fails both tests and is never chosen.
    if (!(distance <= window)) continue;
    // The strict comparison lets the earlier decoder win a tie: with decoders 30 Hz below and 30
    // Hz above, the first in the list is chosen.
    if (!best || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// Every space becomes a piece of its own, and the characters between spaces one piece. A word
// takes a single colour, chosen once its last character is known, so the word still being received
// can change colour from frame to frame as it grows.
void colour_decoded_text(const std::vector<TextEntry>& text, const DecodedTextColours& colours,
                         ColouredText& out) {
  out.clear();
  std::string word;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i].ch == U' ') {
      out.append(" ", colours.space, true);
      ++i;
      continue;
    }
    word.clear();
    // Starting from infinity, a word whose values are all NaN stays at infinity and gets the
    // bright colour.
    float weakest = INFINITY;
    for (; i < text.size() && text[i].ch != U' '; ++i) {
      append_utf8(word, static_cast<std::uint32_t>(text[i].ch));
      // fmin leaves out a NaN.
      weakest = std::fmin(weakest, text[i].snr_db);
    }
    out.append(word, colours.word(word_kind(word), weakest < DIM_BELOW_SNR_DB), false);
  }
}

std::string no_station_text(double rx_hz) {
  return "Decoder: nessuna stazione su " + format_khz(rx_hz) + " kHz";
}

DecoderHeader decoder_header_texts(double freq_hz, float wpm, float snr_db) {
  char speed[48];
  // Large enough for any finite float: "SNR ", a minus sign, 39 digits, " dB" and the final zero
  // make exactly 48.
  char snr[48];
  std::snprintf(speed, sizeof speed, "%.0f WPM", static_cast<double>(wpm));
  std::snprintf(snr, sizeof snr, "SNR %.0f dB", static_cast<double>(snr_db));
  return DecoderHeader{
      .frequency = "Decoder  " + format_khz(freq_hz) + " kHz", .speed = speed, .snr = snr};
}

void decoded_text_panel(App& app) {
  const Settings& settings = app.settings;
  const DecodedTextColours colours = decoded_text_colours(settings.dark_mode);
  // Only the chosen decoder is copied: the engine waits while the lock is held.
  const std::optional<DecoderSnapshot> chosen =
      app.engine_state.with([&](const EngineState& s) -> std::optional<DecoderSnapshot> {
        // The index is found and used under the same lock, since it means nothing once the engine
        // has changed its list.
        const std::optional<std::size_t> i =
            chosen_decoder(s.decoders, settings.rx_hz, settings.filter_bw);
        if (!i) return std::nullopt;
        return s.decoders[*i];
      });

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
  // The floor of one pixel keeps the wrap width positive when the panel is narrower than the
  // margin.
  const float wrap_width = std::max(ImGui::GetContentRegionAvail().x - TEXT_WRAP_MARGIN, 1.0f);

  if (ImGui::BeginChild("##decoded_text", ImVec2(0.0f, 0.0f), false)) {
    ImFont* font = app.fonts.mono14 ? app.fonts.mono14 : ImGui::GetFont();
    const float size = app.fonts.mono14 ? font->FontSize : TEXT_FONT_SIZE;
    // The pieces are measured with the font and size they are drawn with below; otherwise the
    // wrapping and the x positions wouldn't fit the painted text.
    lay_out_text(
        text, wrap_width,
        [&](std::string_view s) {
          return font->CalcTextSizeA(size, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
        },
        layout);
    // This position already includes the scrolling, so the scroll offset serves only to skip lines
    // and isn't subtracted when drawing.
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
    // Text added to the draw list takes up no layout space. This item gives the child its content
    // height, skipped lines included, and without it there would be nothing to scroll.
    ImGui::Dummy(ImVec2(wrap_width, static_cast<float>(layout.lines) * line_h));
    // The newest text stays in view unless the user scrolled back.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  }
  // Needed even when BeginChild returned false, as ImGui pairs the two calls regardless of the
  // result.
  ImGui::EndChild();
}

}  // namespace koral
