// User interface: the decoded-text panel under the waterfall. It shows the text of the decoder
// nearest to the receive frequency, with call signs, reports and the usual abbreviations in
// their own colours and words of weak characters dimmed, under a header naming the decoder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/snapshots.hpp"
#include "ui/colour.hpp"
#include "ui/text_layout.hpp"

namespace koral {

enum class WordKind { Call, Report, Abbreviation, Other };

// The colours of one theme.
struct DecodedTextColours {
  Colour call, call_dim;
  Colour report, report_dim;
  Colour abbreviation, abbreviation_dim;
  Colour other, other_dim;
  Colour space;
  Colour no_station;
  Colour best_call;

  Colour word(WordKind kind, bool dim) const;
};

DecodedTextColours decoded_text_colours(bool dark_mode);

// A character weaker than this dims its word.
inline constexpr float DIM_BELOW_SNR_DB = 12.0f;

bool is_abbreviation(std::string_view word);

// Call sign first, then report, then abbreviation.
WordKind word_kind(std::string_view word);

// The snapshot within max(filter_bw / 2, 40) Hz of the receive frequency that lies nearest to
// it; on equal distances the first of the list (the lower frequency).
std::optional<std::size_t> chosen_decoder(const std::vector<DecoderSnapshot>& decoders,
                                          double rx_hz, float filter_bw);

// The text as pieces: every word in the colour of its kind, dimmed when its weakest character
// (SNRs that are no number left out) lies below 12 dB; every space a piece of its own.
void colour_decoded_text(const std::vector<TextEntry>& text, const DecodedTextColours& colours,
                         ColouredText& out);

// "Decoder: nessuna stazione su {} kHz".
std::string no_station_text(double rx_hz);

// The header's three texts; the best call follows them when there is one.
struct DecoderHeader {
  std::string frequency;  // "Decoder  {} kHz"
  std::string speed;      // "{:.0} WPM"
  std::string snr;        // "SNR {:.0} dB"
};
DecoderHeader decoder_header_texts(double freq_hz, float wpm, float snr_db);

// Room between the text and the panel's right edge.
inline constexpr float TEXT_WRAP_MARGIN = 10.0f;

}  // namespace koral
