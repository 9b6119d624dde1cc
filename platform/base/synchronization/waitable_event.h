#ifndef BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_
#define BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_

#include <cstddef>

#include "base/time/time.h"

#if defined(_WIN32)
#include <windows.h>

#include "base/win/scoped_handle.h"
#else
#include <memory>
#endif

namespace base {

// A flag that threads can wait on. A manual-reset event stays signaled until
// Reset; an automatic one is reset by the single wait it releases.
//
// The thread woken by Signal may destroy the event as soon as its wait
// returns, even while the signaling call is still unwinding.
class WaitableEvent {
 public:
  enum class ResetPolicy { MANUAL, AUTOMATIC };
  enum class InitialState { SIGNALED, NOT_SIGNALED };

  explicit WaitableEvent(
      ResetPolicy reset_policy = ResetPolicy::MANUAL,
      InitialState initial_state = InitialState::NOT_SIGNALED);
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;
  ~WaitableEvent();

  void Reset();
  // Releases every waiter of a manual event, or one waiter of an automatic
  // event (or the next one to come, if none waits).
  void Signal();
  // Whether the event is signaled, without waiting. An automatic event that
  // answers true is reset by the question.
  bool IsSignaled();

  void Wait();
  // Waits at most `wait_delta`; true if the event was signaled. A zero or
  // negative delta only looks, and TimeDelta::Max() waits forever.
  bool TimedWait(TimeDelta wait_delta);

  // Waits until one of `count` events is signaled and returns its index; of
  // several, the lowest. Only that one is reset, if automatic. On Windows
  // `count` is at most MAXIMUM_WAIT_OBJECTS.
  static size_t WaitMany(WaitableEvent** events, size_t count);

#if defined(_WIN32)
  HANDLE handle() const {
    return handle_.Get();
  }
#endif

 private:
#if defined(_WIN32)
  win::ScopedHandle handle_;
#else
  struct Kernel;
  class Waiter;
  // The index of the event that fired, or `count` when `end` passed first.
  static size_t WaitManyUntil(WaitableEvent** events,
                              size_t count,
                              TimeTicks end);

  // Shared with any call in progress, so that destroying the event right
  // after a wait returns cannot pull the state away from the signaler.
  const std::shared_ptr<Kernel> kernel_;
#endif
};

}  // namespace base

#endif  // BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_
