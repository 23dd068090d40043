// Receiver engine: the engine thread's time (a monotonic clock and its sleeps, replaceable for
// tests) and the real-time pacing of generated and played samples.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace koral {

using MonoClock = std::chrono::steady_clock;
using MonoTime = MonoClock::time_point;
using MonoDuration = MonoClock::duration;

// Every reading of the time and every sleep of the engine thread goes through one of these.
struct EngineClock {
  std::function<MonoTime()> now;
  std::function<void(MonoDuration)> sleep;
};

// The steady clock and real sleeps.
EngineClock system_engine_clock();

// Seconds from a to b.
double seconds_between(MonoTime a, MonoTime b);

struct PacingClock {
  std::uint64_t samples = 0;  // accounted since start
  double rate = 0.0;          // samples per second of the source
  MonoTime start{};
};

// Counting begins afresh at `now`.
void restart_clock(PacingClock& clock, MonoTime now);

// A source that falls further behind than this starts its clock afresh instead of catching up.
inline constexpr double PACING_MAX_LAG_S = 0.5;

// Waits until n more samples are due in real time. More than PACING_MAX_LAG_S late, it restarts
// the clock instead, without counting these n.
void pace(PacingClock& clock, std::uint64_t n, const EngineClock& time);

}  // namespace koral
