// User interface: small drawing helpers the toolkit lacks, shared by the panels: a vertical
// separator for a row of items and the widths of items before they are placed.
#pragma once

namespace koral {

// A one-point vertical line `height` tall, as an item of the row.
void vertical_separator(float height);

// Widths the toolkit will give these items, for placing them before they are drawn.
float text_width(const char* text);
float button_width(const char* label);
float checkbox_width(const char* label);

// Shows `text` as the tooltip of the last item while the pointer rests on it.
void item_tooltip(const char* text);

}  // namespace koral
