#ifndef BASE_TIME_TIME_OVERRIDE_H_
#define BASE_TIME_TIME_OVERRIDE_H_

#include "base/time/time.h"

namespace base {

using TimeNowFunction = Time (*)();
using TimeTicksNowFunction = TimeTicks (*)();

namespace subtle {

// Replaces what Time::Now() and TimeTicks::Now() return, on every thread,
// for its own lifetime; a null function leaves that clock alone. One at a
// time: overrides do not nest. Tests use it through the task environment's
// mock time, which also runs delayed tasks by the same clock.
class ScopedTimeClockOverrides {
 public:
  ScopedTimeClockOverrides(TimeNowFunction time_override,
                           TimeTicksNowFunction time_ticks_override);
  ScopedTimeClockOverrides(const ScopedTimeClockOverrides&) = delete;
  ScopedTimeClockOverrides& operator=(const ScopedTimeClockOverrides&) = delete;
  ~ScopedTimeClockOverrides();

  static bool overrides_active();
};

// The real clocks, whatever overrides are in place: for waits that must
// take real time (the thread pool's delays) and for the mock clock's start.
Time TimeNowIgnoringOverride();
TimeTicks TimeTicksNowIgnoringOverride();

}  // namespace subtle
}  // namespace base

#endif  // BASE_TIME_TIME_OVERRIDE_H_
