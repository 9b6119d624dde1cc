/*
 * Reads the wall and monotonic clocks and prints time values. Now() on either class calls through
 * an atomic function pointer that normally leads to the real clock; ScopedTimeClockOverrides swaps
 * the pointers and its destructor puts the real clocks back. The IgnoringOverride functions bypass
 * the pointers.
 */
#include "base/time/time.h"

#include <atomic>
#include <chrono>
#include <ostream>

#include "base/check.h"
#include "base/time/time_override.h"

namespace base {

namespace {

std::atomic<TimeNowFunction> g_time_now{&subtle::TimeNowIgnoringOverride};
std::atomic<TimeTicksNowFunction> g_time_ticks_now{
    &subtle::TimeTicksNowIgnoringOverride};
std::atomic<bool> g_overrides_active{false};

}  // namespace

namespace subtle {

Time TimeNowIgnoringOverride() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // The system clock counts from 1970 while Time counts from 1601, so the reading is added to
  // UnixEpoch().
  return Time::UnixEpoch() +
         Microseconds(
             std::chrono::duration_cast<std::chrono::microseconds>(since)
                 .count());
}

TimeTicks TimeTicksNowIgnoringOverride() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  // Offset by one so that a real reading is never the null value.
  return TimeTicks() +
         Microseconds(
             std::chrono::duration_cast<std::chrono::microseconds>(since)
                 .count() +
             1);
}

ScopedTimeClockOverrides::ScopedTimeClockOverrides(
    TimeNowFunction time_override,
    TimeTicksNowFunction time_ticks_override) {
  DCHECK(!g_overrides_active.load()) << "time overrides do not nest";
  // Set even if both functions are null, so a second instance still trips the check above.
  g_overrides_active.store(true);
  if (time_override)
    g_time_now.store(time_override);
  if (time_ticks_override)
    g_time_ticks_now.store(time_ticks_override);
}

ScopedTimeClockOverrides::~ScopedTimeClockOverrides() {
  // Restores the real clocks rather than saved values, which is enough because overrides do not
  // nest.
  g_time_now.store(&TimeNowIgnoringOverride);
  g_time_ticks_now.store(&TimeTicksNowIgnoringOverride);
  g_overrides_active.store(false);
}

// static
bool ScopedTimeClockOverrides::overrides_active() {
  return g_overrides_active.load();
}

}  // namespace subtle

// static
TimeTicks TimeTicks::Now() {
  // Relaxed order covers the pointer alone; it does not publish other data an override function
  // may read.
  return g_time_ticks_now.load(std::memory_order_relaxed)();
}

// static
Time Time::Now() {
  return g_time_now.load(std::memory_order_relaxed)();
}

std::ostream& operator<<(std::ostream& os, TimeDelta delta) {
  if (delta.is_max())
    return os << "Max";
  if (delta.is_min())
    return os << "Min";
  return os << delta.InSecondsF() << " s";
}

std::ostream& operator<<(std::ostream& os, TimeTicks ticks) {
  if (ticks.is_null())
    return os << "null";
  if (ticks.is_inf())
    return os << (ticks.is_max() ? "Max" : "Min");
  return os << (ticks - TimeTicks()).InMicroseconds() << " bogo-microseconds";
}

std::ostream& operator<<(std::ostream& os, Time time) {
  // Tested first because the conversion below gives 0 for null, which would print like the Unix
  // epoch.
  if (time.is_null())
    return os << "null";
  if (time.is_inf())
    return os << (time.is_max() ? "Max" : "Min");
  return os << time.InMillisecondsFSinceUnixEpoch()
            << " ms since the Unix epoch";
}

}  // namespace base
