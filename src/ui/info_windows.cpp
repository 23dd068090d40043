#include "ui/app.hpp"
#include "ui/windows.hpp"

namespace koral {

void waterfall_settings_window(App& /*app*/) {}
void about_window(App& /*app*/) {}
void keys_help_window(App& /*app*/) {}

}  // namespace koral
