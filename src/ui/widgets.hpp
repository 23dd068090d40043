// User interface: small drawing helpers the toolkit lacks, shared by the panels: a vertical
// separator for a row of items, the widths of items before they are placed, and the switches.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/colour.hpp"

namespace koral {

// A one-point vertical line `height` tall, as an item of the row.
void vertical_separator(float height);

// Widths the toolkit will give these items, for placing them before they are drawn.
float text_width(const char* text);
float button_width(const char* label);
float checkbox_width(const char* label);

// The colours of a switch. Off it is its text in a frame, on it is filled in a colour of its
// own: neither a label nor a push button (filled in the theme's blue) can be taken for one.
struct ToggleLook {
  ThemeColour off_fill;
  ThemeColour off_hovered;
  ThemeColour off_border;
  ThemeColour on_fill;
  ThemeColour on_hovered;
  ThemeColour on_border;
  ThemeColour on_text;
};
inline constexpr ToggleLook TOGGLE_LOOK{
    .off_fill = {rgba(0, 0, 0, 0), rgba(0, 0, 0, 0)},
    .off_hovered = {rgb(58, 62, 70), rgb(212, 216, 224)},
    .off_border = {rgb(128, 134, 146), rgb(112, 112, 120)},
    .on_fill = {rgb(36, 126, 60), rgb(48, 148, 74)},
    .on_hovered = {rgb(46, 148, 74), rgb(62, 166, 88)},
    .on_border = {rgb(110, 214, 138), rgb(22, 92, 42)},
    .on_text = {rgb(255, 255, 255), rgb(255, 255, 255)},
};

// A switch: a button whose frame keeps a point of room round its text. True when it was clicked
// (the value flips).
bool toggle_button(const char* label, bool on, bool dark_mode);
float toggle_width(const char* label);

// A whole number from min to max written in decimal digits, with blanks round it; nothing for
// anything else (a sign, an operator, a fraction, a number out of range).
std::optional<std::uint64_t> parse_whole_number(std::string_view text, std::uint64_t min,
                                                std::uint64_t max);

// A drag value of a whole number from min to max. A number typed into it (after a Ctrl+click or
// a double click) is taken when the typing ends with Enter or a click elsewhere, and only when
// `parse_whole_number` accepts it; otherwise, or after Escape, the value stays. True when the
// value changed.
bool whole_number_drag(const char* id, std::uint64_t& value, std::uint64_t min, std::uint64_t max,
                       float speed);

// Shows `text` as the tooltip of the last item while the pointer rests on it.
void item_tooltip(const char* text);

}  // namespace koral
