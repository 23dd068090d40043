// The fake Perseus driver's own exports, beside the driver's nine: how a test scripts its
// results and reads its log of calls.
#pragma once

#include <cstdint>

namespace koral::test::fake_driver {

// The results that an entry point gives on its next calls, in order; the last one repeats.
using ScriptFn = void (*)(const char* entry, const int32_t* results, int32_t count);

// Every call so far, one line each ("Open", "SetAttenuator(2)", "Sio(06 DB F9 7E 16)", ...);
// the text stays valid until the next call of this function.
using CallsFn = const char* (*)();

// Marks this loaded copy of the driver and tells whether it was marked already: a copy loaded
// afresh after being freed was not.
using TagFn = int32_t (*)();

}  // namespace koral::test::fake_driver
