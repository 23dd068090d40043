/*
 * Builds the status row as a list of pieces and shrinks it to a given width, without drawing it.
 * The first five items are put in whatever their content, which gives them fixed places; the
 * fitting step shortens or erases pieces by those places. Optional items come after them, then one
 * last item, whose kind is kept with the row because it decides whether that item may be dropped.
 */
#include "ui/status_bar.hpp"

#include <cstdio>

#include "platform/saturate.hpp"
#include "ui/central/scale.hpp"

namespace koral {

namespace {

constexpr StatusColours DARK{.receiving = rgb(90, 210, 110),
                             .waiting = rgb(240, 170, 60),
                             .error = rgb(255, 90, 90),
                             .load = rgb(140, 140, 140),
                             .load_high = rgb(255, 0, 0)};
constexpr StatusColours LIGHT{.receiving = rgb(0, 130, 0),
                              .waiting = rgb(200, 120, 0),
                              .error = rgb(200, 0, 0),
                              .load = rgb(160, 160, 160),
                              .load_high = rgb(255, 0, 0)};

}  // namespace

StatusColours status_colours(bool dark_mode) { return dark_mode ? DARK : LIGHT; }

// The limit itself is excluded: at exactly 5 seconds the message is no longer fresh.
bool message_is_fresh(MonoTime given, MonoTime now) { return now - given < FRESH_MESSAGE; }

StatusRow status_bar_items(const FrameInputs& frame, const StatusColours& colours,
                           std::optional<double> hover_hz, const StatusMessage& message) {
  StatusRow out;
  std::vector<StatusPiece>& row = out.pieces;
  // At most eight items with seven separators between them.
  row.reserve(15);
  const auto item = [&](std::string text, std::optional<Colour> colour = std::nullopt) {
    // A separator goes before all items but the first, so item n, counted from zero, stands at
    // piece 2n: the load is item 4 and piece 8.
    if (!row.empty()) row.push_back(StatusPiece{.separator = true});
    row.push_back(StatusPiece{.text = std::move(text), .colour = colour});
  };

  const EngineStatus& s = frame.status;
  if (s.error) {
    item(std::string(STATUS_ERROR_PREFIX) + *s.error, colours.error);
  } else {
    item(s.status, s.receiving ? colours.receiving : colours.waiting);
  }
  // Added even when the label is empty, since skipping it would shift the places of the items
  // after it.
  item(s.source_label);
  // A centre of 7020000 with a span of 96000 gives the edges 6972000 and 7068000.
  const double half = frame.span / 2.0;
  item("Banda ricevuta " + format_khz(frame.centre - half) + "\u2013" +
       format_khz(frame.centre + half) + " kHz");
  item("Decoder: " + std::to_string(frame.decoders.size()));
  // Rounded before the comparison, so the colour agrees with the number shown: 0.904 reads 90% and
  // stays normal, 0.906 reads 91% and turns high.
  const int load = saturate_round<int>(static_cast<double>(s.dsp_load) * 100.0);
  item("CPU " + std::to_string(load) + "%",
       load > LOAD_HIGH_ABOVE_PERCENT ? colours.load_high : colours.load);
  if (!s.audio_ok) item(s.audio_error.value_or(std::string(AUDIO_UNAVAILABLE)), colours.waiting);
  if (s.recording) {
    char seconds[48];
    std::snprintf(seconds, sizeof seconds, " %.0f s", s.recording->seconds);
    item("REC " + s.recording->file_name + seconds, colours.load_high);
  }
  const bool has_message = !message.text.empty();
  if (has_message && message.fresh) {
    out.last = LastItem::Message;
  } else if (hover_hz) {
    out.last = LastItem::Cursor;
  } else if (has_message) {
    out.last = LastItem::Message;
  } else {
    out.last = LastItem::Hint;
  }
  switch (out.last) {
    case LastItem::Cursor:
      item("Cursore " + format_khz(*hover_hz) + " kHz");
      break;
    case LastItem::Message:
      item(std::string(message.text));
      break;
    case LastItem::Hint:
      item(std::string(MOUSE_HINT));
      break;
  }
  return out;
}

namespace {

float row_width(const std::vector<StatusPiece>& row, float spacing, const MeasureText& measure) {
  float width = 0.0f;
  for (const StatusPiece& p : row) width += p.separator ? 1.0f : measure(p.text);
  // Widths 40, 1 and 60 with a spacing of 8 give 101 + 16 = 117. The test for an empty row keeps
  // the unsigned size from wrapping below zero.
  return width + spacing * static_cast<float>(row.empty() ? 0 : row.size() - 1);
}

// The text's first `count` characters, then "…".
std::string shortened(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t kept = 0; kept < count && end < text.size(); ++kept) {
    // Steps over a lead byte, then its UTF-8 continuation bytes, so a character is not cut in two:
    // two characters of "Più" give "Pi…", three take all 4 bytes.
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end) + std::string(SHORTENED);
}

std::size_t characters(const std::string& text) {
  std::size_t n = 0;
  // Counts the bytes that are not continuation bytes, the same unit that shortened takes.
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

}  // namespace

void fit_status_row(StatusRow& row, float room, float spacing, const MeasureText& measure) {
  std::vector<StatusPiece>& pieces = row.pieces;
  const auto fits = [&] { return row_width(pieces, spacing, measure) <= room; };
  if (fits()) return;
  // The last item and the separator before it.
  if (row.last != LastItem::Message) {
    // Expects a row from status_bar_items, which ends in a separator and an item. Cutting at the
    // end leaves the fixed places valid.
    pieces.resize(pieces.size() - 2);
    if (fits()) return;
  }
  for (const std::size_t shortened_piece : {SOURCE_PIECE, BAND_PIECE}) {
    StatusPiece& piece = pieces[shortened_piece];
    if (piece.text.empty()) continue;
    // The longest start of the text that fits, found by halving.
    const std::string text = piece.text;
    // The answer stays between lo and hi; lo is zero or a length that was seen to fit.
    std::size_t lo = 0;
    std::size_t hi = characters(text);
    while (lo < hi) {
      // Rounded up so that the range shrinks: with lo 3 and hi 4, rounding down would try 3 for
      // ever.
      const std::size_t mid = (lo + hi + 1) / 2;
      piece.text = shortened(text, mid);
      if (fits()) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    // The last length tried may have been too long, so the text is made again from lo; zero leaves
    // just "…".
    piece.text = shortened(text, lo);
    if (fits()) return;
  }
  // Then the load and the decoders' count, each with the separator before it.
  for (const std::size_t dropped : {LOAD_PIECE, DECODERS_PIECE}) {
    // Erases the separator and the item, pieces 7 and 8 for the load. Going from right to left
    // keeps the decoders' place valid for the second round.
    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(dropped) - 1,
                 pieces.begin() + static_cast<std::ptrdiff_t>(dropped) + 1);
    if (fits()) return;
  }
}

}  // namespace koral
