#include "ui/app.hpp"
#include "ui/panels.hpp"

namespace koral {

void show_windows(App& /*app*/, ShellContext& /*shell*/, const FrameValues& /*frame*/) {}

}  // namespace koral
