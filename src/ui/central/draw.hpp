// User interface: the central panel's frame in the toolkit: it reads the pointer, lets
// `central_step` decide what the mouse changes, lays the panel out once for the view that
// results, brings the pictures up to date and paints the records. Only this file and the
// pictures' uploads call the toolkit.
#pragma once

#include <string_view>

#include "platform/shell/window_shell.hpp"
#include "ui/central/scale.hpp"

struct ImFont;

namespace koral {

// A tick label's box and glyph band in a font of the toolkit at `size` points.
TickLabelMetrics tick_label_metrics(ImFont* font, float size, std::string_view label);

// The panel itself is `draw_central_panel` (ui/panels.hpp).

}  // namespace koral
