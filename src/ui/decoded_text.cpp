/*
 * Turns a decoder's characters into coloured pieces and picks which decoder to show.
 * colour_decoded_text cuts the text at spaces, asks word_kind for the kind of each word and
 * DecodedTextColours::word for its colour, full or dim. chosen_decoder works apart from that,
 * returning an index into the list it was given, and the last two functions format the panel's
 * fixed lines. Nothing here keeps state between calls.
 */
#include "ui/decoded_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "morse/callsign.hpp"
#include "platform/utf8.hpp"
#include "ui/central/scale.hpp"

namespace koral {

namespace {

// Dim colours are darker than the full ones here and paler in LIGHT. The initialisers must stay in
// the order in which the struct declares its fields.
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
// Words are looked up with their punctuation, so a form with a question mark needs its own entry.
constexpr std::array<std::string_view, 4> ABBREVIATIONS_4{"TEST", "QRZ?", "AGN?", "QRL?"};

template <std::size_t N>
bool among(std::string_view word, const std::array<std::string_view, N>& list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

constexpr float DEFAULT_WINDOW_HZ = 40.0f;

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
  return dim ? other_dim : other;
}

DecodedTextColours decoded_text_colours(bool dark_mode) { return dark_mode ? DARK : LIGHT; }

// The size counts UTF-8 bytes, not characters, and the match is exact: CQ is found, cq is not.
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

WordKind word_kind(std::string_view word) {
  if (is_callsign(word)) return WordKind::Call;
  if (is_report(word)) return WordKind::Report;
  if (is_abbreviation(word)) return WordKind::Abbreviation;
  return WordKind::Other;
}

std::optional<std::size_t> chosen_decoder(const std::vector<DecoderSnapshot>& decoders,
                                          double rx_hz, float filter_bw) {
  // The reach on each side of the receive frequency: a 500 Hz filter gives 250 Hz, a 50 Hz filter
  // gives 40 instead of 25.
  const double window =
      std::max(static_cast<double>(filter_bw) / 2.0, static_cast<double>(DEFAULT_WINDOW_HZ));
  std::optional<std::size_t> best;
  double best_distance = 0.0;
  for (std::size_t i = 0; i < decoders.size(); ++i) {
    const double distance = std::fabs(decoders[i].freq_hz - rx_hz);
    // A NaN distance fails both tests and is never chosen.
    if (!(distance <= window)) continue;
    if (!best || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

void colour_decoded_text(const std::vector<TextEntry>& text, const DecodedTextColours& colours,
                         ColouredText& out) {
  out.clear();
  std::string word;
  // The loop head has no increment: the space branch moves on by one and the word branch runs to
  // the next space, so two spaces in a row give two pieces.
  for (std::size_t i = 0; i < text.size();) {
    if (text[i].ch == U' ') {
      out.append(" ", colours.space, true);
      ++i;
      continue;
    }
    word.clear();
    // Starts at infinity so that a word whose SNRs are all NaN stays undimmed; one character at 11
    // dB among others at 20 dims the whole word.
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
  // Sized for the longest finite float: 40 characters with its sign, 7 of label and the
  // terminating zero make 48 for the SNR text.
  char speed[48];
  char snr[48];
  std::snprintf(speed, sizeof speed, "%.0f WPM", static_cast<double>(wpm));
  std::snprintf(snr, sizeof snr, "SNR %.0f dB", static_cast<double>(snr_db));
  return DecoderHeader{
      .frequency = "Decoder  " + format_khz(freq_hz) + " kHz", .speed = speed, .snr = snr};
}

}  // namespace koral
