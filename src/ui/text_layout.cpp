/*
 * Breaks a coloured text into lines of a given width. Words and spaces move a pen along the line;
 * words are recorded with their position, spaces just advance it.
 */
#include "ui/text_layout.hpp"

#include "platform/utf8.hpp"

namespace koral {

void ColouredText::append(std::string_view bytes, Colour colour, bool space) {
  const std::size_t begin = text.size();
  text += bytes;
  pieces.push_back(TextPiece{.begin = begin, .end = text.size(), .colour = colour, .space = space});
}

void lay_out_text(const ColouredText& text, float width, const MeasureText& measure,
                  TextLayout& out) {
  out.pieces.clear();
  out.lines = text.pieces.empty() ? 0 : 1;
  float x = 0.0f;
  const auto new_line = [&] {
    ++out.lines;
    x = 0.0f;
  };
  const auto place = [&](std::size_t begin, std::size_t end, Colour colour, float w) {
    out.pieces.push_back(
        PlacedPiece{.begin = begin, .end = end, .colour = colour, .x = x, .line = out.lines - 1});
    x += w;
  };
  for (const TextPiece& piece : text.pieces) {
    const std::string_view bytes = text.piece_text(piece);
    const float w = measure(bytes);
    if (piece.space) {
      x += w;
      continue;
    }
    // Width 100, words of 60 and 50, a space of 5: 115 is too wide, so the second word starts a
    // line. At x = 0 breaking would only leave an empty line.
    if (x > 0.0f && x + w > width) new_line();
    if (w <= width) {
      place(piece.begin, piece.end, piece.colour, w);
      continue;
    }
    // Wider than a whole line: as many characters as fit on each line, at least one.
    std::size_t begin = piece.begin;
    float run = 0.0f;
    for (std::size_t pos = 0; pos < bytes.size();) {
      const std::size_t at = pos;
      (void)decode_utf8(bytes, pos);
      const float cw = measure(bytes.substr(at, pos - at));
      // The test on run keeps at least one character per piece, even if it is wider than the line.
      if (run > 0.0f && x + run + cw > width) {
        place(begin, piece.begin + at, piece.colour, run);
        new_line();
        begin = piece.begin + at;
        run = 0.0f;
      }
      run += cw;
    }
    // Places the remainder and advances x, so the next word can continue on this line.
    place(begin, piece.end, piece.colour, run);
  }
}

}  // namespace koral
