/*
 * Holds the central panel's colours as pairs for the dark and the light theme and resolves them
 * into one flat set for the theme asked for. The result depends on the flag alone, so a theme
 * change only needs another call.
 */
#include "ui/central/look.hpp"

namespace koral {

namespace {

// The first colours of the pairs form one theme and the second the other, so a change must be
// judged within its own set: bright label text is 240 on a background near 30 in the first, and 10
// on one near 250 in the second.
struct CentralPalette {
  ThemeColour separator{rgb(20, 21, 25), rgb(200, 200, 200)};
  ThemeColour scale_background{rgb(38, 40, 46), rgb(232, 232, 228)};
  ThemeColour scale_border{rgb(140, 140, 140), rgb(160, 160, 160)};
  ThemeColour tick{rgb(150, 150, 150), rgb(96, 96, 96)};
  ThemeColour tick_label{rgb(225, 225, 225), rgb(0, 0, 0)};
  ThemeColour pointer_line{rgb(120, 170, 255), rgb(40, 40, 200)};
  ThemeColour labels_background{rgb(28, 30, 36), rgb(250, 250, 246)};
  ThemeColour labels_beyond_slice{rgb(48, 50, 56), rgb(215, 215, 215)};
  ThemeColour circle_outline{rgb(150, 170, 210), rgb(60, 80, 120)};
  ThemeColour label_bright{rgb(240, 240, 240), rgb(10, 10, 10)};
  ThemeColour label_dim{rgb(150, 150, 150), rgb(110, 110, 120)};
  ThemeColour prefix{rgb(120, 175, 255), rgb(30, 80, 200)};
  ThemeColour box_cq{rgb(78, 68, 28), rgb(255, 250, 210)};
  ThemeColour box_other{rgb(36, 50, 78), rgb(236, 242, 255)};
  ThemeColour leader{rgb(90, 90, 90), rgb(160, 160, 160)};
  ThemeColour tooltip_background{rgb(45, 47, 55), rgb(255, 255, 225)};
  ThemeColour tooltip_outline{rgb(100, 100, 100), rgb(160, 160, 160)};
  ThemeColour tooltip_text{rgb(230, 230, 230), rgb(0, 0, 0)};
};

// Built as a constant, so there is no set-up order to respect and nothing can alter it at run
// time.
constexpr CentralPalette CENTRAL_PALETTE{};

}  // namespace

CentralColours central_colours(bool dark) {
  const CentralPalette& p = CENTRAL_PALETTE;
  // Designated initialisers must follow the order in which `CentralColours` declares its fields. A
  // field left out here would still compile and silently take its default, so a new colour needs a
  // line here as well as a pair above.
  return CentralColours{
      .separator = p.separator.pick(dark),
      .scale_background = p.scale_background.pick(dark),
      .scale_border = p.scale_border.pick(dark),
      .tick = p.tick.pick(dark),
      .tick_label = p.tick_label.pick(dark),
      .pointer_line = p.pointer_line.pick(dark),
      .labels_background = p.labels_background.pick(dark),
      .labels_beyond_slice = p.labels_beyond_slice.pick(dark),
      .circle_outline = p.circle_outline.pick(dark),
      .label_bright = p.label_bright.pick(dark),
      .label_dim = p.label_dim.pick(dark),
      .prefix = p.prefix.pick(dark),
      .box_cq = p.box_cq.pick(dark),
      .box_other = p.box_other.pick(dark),
      .leader = p.leader.pick(dark),
      .tooltip_background = p.tooltip_background.pick(dark),
      .tooltip_outline = p.tooltip_outline.pick(dark),
      .tooltip_text = p.tooltip_text.pick(dark),
  };
}

}  // namespace koral
