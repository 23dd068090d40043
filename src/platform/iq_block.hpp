// Thin platform layer: the unit in which every source delivers samples, and the channel that
// carries blocks from a live source's callback thread to the engine thread.
#pragma once

#include <complex>
#include <vector>

#include "platform/channel.hpp"

namespace koral {

// I (real part) and Q (imaginary part), full scale +-1.0.
using IqSample = std::complex<float>;

// Samples in time order; moved, not shared. May be empty.
using IqBlock = std::vector<IqSample>;

// Made anew at each start of a live source.
using IqSender = Sender<IqBlock>;
using IqReceiver = Receiver<IqBlock>;

}  // namespace koral
