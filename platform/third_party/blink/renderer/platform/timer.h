#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_TIMER_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_TIMER_H_

#include <utility>

#include "base/location.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"

namespace blink {

class Visitor;

// A timer that posts to one task runner: it fires once after the first
// interval and then, with a repeat interval, every repeat interval until
// stopped. Starting an active timer moves its fire time; stopping or
// destroying it cancels the pending run. A runner that has shut down (its
// frame detached) never runs it.
class TimerBase {
 public:
  explicit TimerBase(scoped_refptr<base::SingleThreadTaskRunner> task_runner);
  TimerBase(const TimerBase&) = delete;
  TimerBase& operator=(const TimerBase&) = delete;
  virtual ~TimerBase();

  void Start(base::TimeDelta next_fire_interval,
             base::TimeDelta repeat_interval,
             const base::Location& caller);
  void StartOneShot(base::TimeDelta interval, const base::Location& caller) {
    Start(interval, base::TimeDelta(), caller);
  }
  void StartRepeating(base::TimeDelta repeat_interval,
                      const base::Location& caller) {
    Start(repeat_interval, repeat_interval, caller);
  }
  void Stop();

  // A started timer that has not fired, or a repeating one, is active.
  bool IsActive() const { return !next_fire_time_.is_null(); }
  base::TimeDelta NextFireInterval() const;
  base::TimeDelta RepeatInterval() const { return repeat_interval_; }
  const base::Location& GetLocation() const { return location_; }

 protected:
  virtual void Fired() = 0;

 private:
  void Post(base::TimeDelta delay);
  void RunInternal();

  const scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  base::TimeTicks next_fire_time_;
  base::TimeDelta repeat_interval_;
  base::Location location_;
  base::WeakPtrFactory<TimerBase> weak_ptr_factory_{this};
};

// A timer whose owner is an ordinary object that outlives it.
template <typename T>
class TaskRunnerTimer : public TimerBase {
 public:
  using TimerFiredFunction = void (T::*)(TimerBase*);

  TaskRunnerTimer(scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                  T* owner,
                  TimerFiredFunction function)
      : TimerBase(std::move(task_runner)), owner_(owner), function_(function) {}

 protected:
  void Fired() override { (owner_->*function_)(this); }

 private:
  T* const owner_;
  const TimerFiredFunction function_;
};

// A timer whose owner is a heap object, held weakly: once the owner is
// collected the timer no longer calls it.
template <typename T>
class HeapTaskRunnerTimer final : public TimerBase {
 public:
  using TimerFiredFunction = void (T::*)(TimerBase*);

  HeapTaskRunnerTimer(scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                      T* owner,
                      TimerFiredFunction function)
      : TimerBase(std::move(task_runner)), owner_(owner), function_(function) {}

  void Trace(Visitor* visitor) const {}

 protected:
  void Fired() override {
    if (T* owner = owner_.Get())
      (owner->*function_)(this);
  }

 private:
  WeakPersistent<T> owner_;
  const TimerFiredFunction function_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_TIMER_H_
