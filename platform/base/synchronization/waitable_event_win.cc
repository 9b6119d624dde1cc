#include "base/synchronization/waitable_event.h"

#include <windows.h>

#include "base/check.h"

namespace base {

WaitableEvent::WaitableEvent(ResetPolicy reset_policy,
                             InitialState initial_state)
    : handle_(::CreateEventW(nullptr,
                             reset_policy == ResetPolicy::MANUAL,
                             initial_state == InitialState::SIGNALED,
                             nullptr)) {
  // Without the event nothing that relies on it could work.
  CHECK(handle_.IsValid());
}

WaitableEvent::~WaitableEvent() = default;

void WaitableEvent::Reset() {
  ::ResetEvent(handle_.Get());
}

void WaitableEvent::Signal() {
  ::SetEvent(handle_.Get());
}

bool WaitableEvent::IsSignaled() {
  return TimedWait(TimeDelta());
}

void WaitableEvent::Wait() {
  CHECK(::WaitForSingleObject(handle_.Get(), INFINITE) == WAIT_OBJECT_0);
}

bool WaitableEvent::TimedWait(TimeDelta wait_delta) {
  if (wait_delta.is_max()) {
    Wait();
    return true;
  }
  if (!wait_delta.is_positive())
    return ::WaitForSingleObject(handle_.Get(), 0) == WAIT_OBJECT_0;

  // A wait may end a little before the millisecond count it was given runs
  // out by our clock, and long waits do not fit one DWORD: wait again for
  // what is left.
  const TimeTicks end = TimeTicks::Now() + wait_delta;
  for (TimeDelta left = wait_delta; left.is_positive();
       left = end - TimeTicks::Now()) {
    int64_t ms = left.InMillisecondsRoundedUp();
    if (ms >= INFINITE)
      ms = INFINITE - 1;
    DWORD result = ::WaitForSingleObject(handle_.Get(), static_cast<DWORD>(ms));
    if (result == WAIT_OBJECT_0)
      return true;
    CHECK(result == WAIT_TIMEOUT);
  }
  return false;
}

// static
size_t WaitableEvent::WaitMany(WaitableEvent** events, size_t count) {
  CHECK(events);
  CHECK(count > 0 && count <= MAXIMUM_WAIT_OBJECTS);
  HANDLE handles[MAXIMUM_WAIT_OBJECTS];
  for (size_t i = 0; i < count; ++i) {
    CHECK(events[i]);
    handles[i] = events[i]->handle();
  }
  // Of several signaled objects this reports, and resets, the lowest index.
  DWORD result = ::WaitForMultipleObjects(static_cast<DWORD>(count), handles,
                                          FALSE, INFINITE);
  CHECK(result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count);
  return result - WAIT_OBJECT_0;
}

}  // namespace base
