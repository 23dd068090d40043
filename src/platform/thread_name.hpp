// Thin platform layer: the name a thread shows in debuggers and system tools.
#pragma once

#include <string_view>

namespace koral {

// Names the calling thread; a name the system refuses (too long, say) leaves it unnamed.
void name_this_thread(std::string_view name);

}  // namespace koral
