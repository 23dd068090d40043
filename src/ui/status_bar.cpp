#include "ui/app.hpp"
#include "ui/panels.hpp"

namespace koral {

void status_bar(App& /*app*/) {}

}  // namespace koral
