// User interface: a text of many colours laid out word by word within a width, free of the
// toolkit so that the wrapping is tested without a window. The toolkit only measures the
// pieces and draws them where the layout puts them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/colour.hpp"

namespace koral {

// A run of bytes of the text in one colour: a word, or spaces.
struct TextPiece {
  std::size_t begin = 0;
  std::size_t end = 0;
  Colour colour = 0;
  bool space = false;

  bool operator==(const TextPiece&) const = default;
};

struct ColouredText {
  std::string text;  // UTF-8
  std::vector<TextPiece> pieces;

  void clear() {
    text.clear();
    pieces.clear();
  }
  // Appends bytes in a colour as one piece.
  void append(std::string_view bytes, Colour colour, bool space);
  std::string_view piece_text(const TextPiece& p) const {
    return std::string_view(text).substr(p.begin, p.end - p.begin);
  }
};

struct PlacedPiece {
  std::size_t begin = 0;  // bytes of the text
  std::size_t end = 0;
  Colour colour = 0;
  float x = 0.0f;  // from the left edge
  std::size_t line = 0;

  bool operator==(const PlacedPiece&) const = default;
};

struct TextLayout {
  std::vector<PlacedPiece> pieces;  // spaces are not drawn and not kept
  std::size_t lines = 0;
};

// The width of a text as it will be drawn.
using MeasureText = std::function<float(std::string_view)>;

// Places the words left to right and starts a new line before a word that would pass `width`.
// Spaces never start a line: at a line's end they hang past the edge, unseen. A word wider
// than the whole width is broken between characters.
void lay_out_text(const ColouredText& text, float width, const MeasureText& measure,
                  TextLayout& out);

}  // namespace koral
