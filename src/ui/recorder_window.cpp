#include "ui/app.hpp"
#include "ui/windows.hpp"

namespace koral {

void recorder_window(App& /*app*/) {}

}  // namespace koral
