#include "ui/app.hpp"
#include "ui/panels.hpp"

namespace koral {

void toolbar(App& /*app*/, const FrameValues& /*frame*/) {}

}  // namespace koral
