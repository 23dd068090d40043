#include "ui/app.hpp"
#include "ui/panels.hpp"

namespace koral {

void decoded_text_panel(App& /*app*/) {}

}  // namespace koral
