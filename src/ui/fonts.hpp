// User interface: the fonts of the interface, each size loaded into the toolkit's atlas at
// start (the toolkit cannot scale a font crisply), with the dashes, the ellipsis and the minus
// sign that the interface writes beside Latin-1.
#pragma once

struct ImFont;

namespace koral {

// Sizes in points.
struct Fonts {
  ImFont* body = nullptr;  // every widget's font, DejaVu Sans
  ImFont* sans10 = nullptr;
  ImFont* sans11 = nullptr;
  ImFont* sans12 = nullptr;
  ImFont* sans13 = nullptr;
  ImFont* sans13_5 = nullptr;
  ImFont* sans16 = nullptr;
  ImFont* mono12 = nullptr;
  ImFont* mono14 = nullptr;
  ImFont* strong = nullptr;    // emphasised text at the body size, DejaVu Sans Bold
  ImFont* strong22 = nullptr;  // the toolbar's frequency display
  bool from_files = false;     // false: the files were missing and the built-in font stands in
};

inline constexpr float BODY_FONT_SIZE = 13.0f;

// Adds every size to the current toolkit context's atlas, before its first frame. Faces that
// are not found are replaced by the toolkit's built-in font at the same size.
Fonts load_fonts();

}  // namespace koral
