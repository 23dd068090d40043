// User interface: the frequency scale beside the waterfall, the receive marker and the station
// labels, and the kHz text shared by the toolbar, the status bar and the decoded-text panel.
#pragma once

#include <string>

namespace koral {

// kHz with a space before the last three digits of the whole kHz and the Hz as three decimals:
// 7 024 180 Hz is "7 024.180". A negative frequency is its magnitude's text after "-".
std::string format_khz(double hz);

}  // namespace koral
