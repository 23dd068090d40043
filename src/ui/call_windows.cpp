#include "ui/app.hpp"
#include "ui/windows.hpp"

namespace koral {

void tune_window(App& /*app*/, const FrameValues& /*frame*/) {}
void call_list_window(App& /*app*/, const FrameValues& /*frame*/) {}
void watch_list_window(App& /*app*/) {}

}  // namespace koral
