#include "ui/app.hpp"
#include "ui/windows.hpp"

namespace koral {

void settings_window(App& /*app*/, const FrameValues& /*frame*/) {}

}  // namespace koral
