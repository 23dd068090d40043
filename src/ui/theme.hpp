// User interface: the dark and light looks, and the theme switch.
#pragma once

namespace koral {

struct App;

// The toolkit's dark or light visuals on the current context, with opaque windows and menus.
void set_theme_visuals(bool dark);

// The switch of the toolbar and the "Vista" menu: the visuals of `dark_mode`, then
// settings.json saved, except in screenshot mode.
void apply_theme(App& app);

}  // namespace koral
