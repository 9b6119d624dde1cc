#include "base/synchronization/waitable_event.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "base/check.h"

namespace base {

// The state of one event. Waiters queue here, first come first served, when
// the event is not signaled; Signal hands itself to them.
struct WaitableEvent::Kernel {
  Kernel(bool manual_reset, bool signaled)
      : manual_reset(manual_reset), signaled(signaled) {}

  std::mutex lock;
  const bool manual_reset;
  bool signaled;
  std::vector<Waiter*> waiters;
};

// One waiting call, queued on each event it waits for. The first event to
// fire it wins; later ones pass it by. Lock order: kernel, then waiter.
class WaitableEvent::Waiter {
 public:
  Waiter() = default;
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // Called with `kernel->lock` held. False if another event fired first.
  bool Fire(Kernel* kernel) {
    std::lock_guard<std::mutex> hold(lock_);
    if (fired_by_)
      return false;
    fired_by_ = kernel;
    wake_.notify_one();
    return true;
  }

  // Sleeps until fired or until `end`. Returns the kernel that fired it.
  Kernel* WaitUntil(TimeTicks end) {
    // Bounds each sleep so that the clock arithmetic below cannot overflow.
    constexpr TimeDelta kMaxSleep = Seconds(24 * 60 * 60);
    std::unique_lock<std::mutex> hold(lock_);
    while (!fired_by_) {
      if (end.is_max()) {
        wake_.wait(hold);
        continue;
      }
      TimeDelta left = end - TimeTicks::Now();
      if (!left.is_positive())
        break;
      left = std::min(left, kMaxSleep);
      wake_.wait_for(hold, std::chrono::microseconds(left.InMicroseconds()));
    }
    return fired_by_;
  }

  Kernel* fired_by() {
    std::lock_guard<std::mutex> hold(lock_);
    return fired_by_;
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  Kernel* fired_by_ = nullptr;
};

WaitableEvent::WaitableEvent(ResetPolicy reset_policy,
                             InitialState initial_state)
    : kernel_(
          std::make_shared<Kernel>(reset_policy == ResetPolicy::MANUAL,
                                   initial_state == InitialState::SIGNALED)) {}

WaitableEvent::~WaitableEvent() = default;

void WaitableEvent::Reset() {
  std::lock_guard<std::mutex> hold(kernel_->lock);
  kernel_->signaled = false;
}

void WaitableEvent::Signal() {
  // A woken waiter may destroy this event before the call returns; work on
  // a reference of our own.
  const std::shared_ptr<Kernel> kernel = kernel_;
  std::lock_guard<std::mutex> hold(kernel->lock);
  if (kernel->manual_reset) {
    kernel->signaled = true;
    for (Waiter* waiter : kernel->waiters)
      waiter->Fire(kernel.get());
    kernel->waiters.clear();
    return;
  }
  // Automatic: the first waiter that takes the signal consumes it.
  while (!kernel->waiters.empty()) {
    Waiter* waiter = kernel->waiters.front();
    kernel->waiters.erase(kernel->waiters.begin());
    if (waiter->Fire(kernel.get()))
      return;
  }
  kernel->signaled = true;
}

bool WaitableEvent::IsSignaled() {
  std::lock_guard<std::mutex> hold(kernel_->lock);
  if (!kernel_->signaled)
    return false;
  if (!kernel_->manual_reset)
    kernel_->signaled = false;
  return true;
}

void WaitableEvent::Wait() {
  WaitableEvent* self = this;
  WaitManyUntil(&self, 1, TimeTicks::Max());
}

bool WaitableEvent::TimedWait(TimeDelta wait_delta) {
  if (wait_delta.is_max()) {
    Wait();
    return true;
  }
  WaitableEvent* self = this;
  return WaitManyUntil(&self, 1, TimeTicks::Now() + wait_delta) == 0;
}

// static
size_t WaitableEvent::WaitMany(WaitableEvent** events, size_t count) {
  return WaitManyUntil(events, count, TimeTicks::Max());
}

// static
size_t WaitableEvent::WaitManyUntil(WaitableEvent** events,
                                    size_t count,
                                    TimeTicks end) {
  CHECK(events);
  CHECK(count > 0);

  // Each kernel once, in address order, so that concurrent calls lock them
  // in the same order.
  std::vector<Kernel*> kernels;
  kernels.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    CHECK(events[i]);
    kernels.push_back(events[i]->kernel_.get());
  }
  std::sort(kernels.begin(), kernels.end());
  kernels.erase(std::unique(kernels.begin(), kernels.end()), kernels.end());

  // With every kernel held, either take a signaled event or queue on all of
  // them; no signal can slip in between.
  for (Kernel* kernel : kernels)
    kernel->lock.lock();
  auto unlock_all = [&kernels] {
    for (auto it = kernels.rbegin(); it != kernels.rend(); ++it)
      (*it)->lock.unlock();
  };
  for (size_t i = 0; i < count; ++i) {
    Kernel* kernel = events[i]->kernel_.get();
    if (kernel->signaled) {
      if (!kernel->manual_reset)
        kernel->signaled = false;
      unlock_all();
      return i;
    }
  }
  if (!end.is_max() && end <= TimeTicks::Now()) {
    unlock_all();
    return count;
  }
  Waiter waiter;
  for (Kernel* kernel : kernels)
    kernel->waiters.push_back(&waiter);
  unlock_all();

  waiter.WaitUntil(end);

  // Leave every queue. This also waits out a signaler still inside Fire, so
  // `waiter` is unused once the loop ends. An event may fire the waiter
  // after its time ran out but before it left; that signal was consumed and
  // counts.
  for (Kernel* kernel : kernels) {
    std::lock_guard<std::mutex> hold(kernel->lock);
    std::erase(kernel->waiters, &waiter);
  }
  Kernel* fired_by = waiter.fired_by();
  if (!fired_by)
    return count;
  for (size_t i = 0; i < count; ++i) {
    if (events[i]->kernel_.get() == fired_by)
      return i;
  }
  NOTREACHED();
}

}  // namespace base
