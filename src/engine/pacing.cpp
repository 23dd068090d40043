/*
 * Holds a source to real time by comparing the samples counted since the clock's start with the
 * time elapsed, and sleeping off the lead.
 */
#include "engine/pacing.hpp"

#include <thread>

namespace koral {

EngineClock system_engine_clock() {
  return EngineClock{.now = [] { return MonoClock::now(); },
                     .sleep = [](MonoDuration d) { std::this_thread::sleep_for(d); }};
}

double seconds_between(MonoTime a, MonoTime b) {
  return std::chrono::duration<double>(b - a).count();
}

void restart_clock(PacingClock& clock, MonoTime now) {
  clock.start = now;
  clock.samples = 0;
}

void pace(PacingClock& clock, std::uint64_t n, const EngineClock& time) {
  const std::uint64_t total = clock.samples + n;
  // Taken from the running total, so one long sleep shortens the next instead of adding up.
  const double due = static_cast<double>(total) / clock.rate;
  const MonoTime now = time.now();
  const double elapsed = seconds_between(clock.start, now);
  if (due > elapsed) {
    time.sleep(
        std::chrono::duration_cast<MonoDuration>(std::chrono::duration<double>(due - elapsed)));
    clock.samples = total;
  } else if (elapsed - due > PACING_MAX_LAG_S) {
    restart_clock(clock, now);
  } else {
    // A smaller lag still counts the samples, so later blocks catch up.
    clock.samples = total;
  }
}

}  // namespace koral
