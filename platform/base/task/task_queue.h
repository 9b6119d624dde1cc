#ifndef BASE_TASK_TASK_QUEUE_H_
#define BASE_TASK_TASK_QUEUE_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <queue>
#include <vector>

#include "base/functional/callback.h"
#include "base/location.h"
#include "base/memory/ref_counted.h"
#include "base/synchronization/lock.h"
#include "base/time/time.h"

namespace base::internal {

// The queue behind one thread's task executor: immediate tasks in posting
// order, delayed tasks by due time (posting order among equal times). Any
// thread may post; only the owning thread takes.
class TaskQueue : public RefCountedThreadSafe<TaskQueue> {
 public:
  // Waits for work on the owning thread in place of the queue's condition
  // variable, so that the thread can wait for other things at the same
  // time (the I/O pump waits for watched Windows objects too).
  class Pump {
   public:
    virtual ~Pump() = default;
    // Returns once Wake was called, `timeout` passed (Max: never), or the
    // pump queued work of its own.
    virtual void WaitForWork(TimeDelta timeout) = 0;
    // Any thread.
    virtual void Wake() = 0;
  };

  TaskQueue();

  // Set once by the owning executor before any task is posted; the pump
  // must outlive the queue's use.
  void SetPump(Pump* pump) { pump_ = pump; }

  // The clock that due times are read from; TimeTicks::Now by default.
  // Set before any task is posted.
  void SetClock(TimeTicks (*now)()) { now_ = now; }

  // With virtual time, the clock moves only when the test moves it: a
  // waiting Take never times out for a delayed task, it waits for a post
  // or a WakeUp (the test's clock moves from the owning thread, between
  // Takes).
  void SetVirtualTime(bool virtual_time);

  // False once the queue has shut down; the task is then destroyed by the
  // caller's copy going out of scope. Without `wake`, a thread that waits
  // for work is left waiting: the task runs once it wakes for another one.
  bool Post(const Location& from_here,
            OnceClosure task,
            TimeDelta delay,
            bool wake = true);

  // The next task that is due. With `wait`, blocks until one is due;
  // without, returns a null callback when none is.
  OnceClosure Take(bool wait);

  // Whether a task is due now.
  bool HasReadyTask();

  // Zero when a task is due now, Max() when the queue is empty, otherwise
  // the time until the first delayed task is due.
  TimeDelta NextTaskDelay();

  // Immediate and delayed tasks not yet taken.
  size_t PendingTaskCount();

  // Makes a waiting Take look at the queue again. Any thread.
  void WakeUp();

  // Refuses further posts and destroys every queued task, outside the lock
  // (a task's destructor may post again).
  void Shutdown();

 private:
  friend class RefCountedThreadSafe<TaskQueue>;
  ~TaskQueue();

  struct DelayedTask {
    TimeTicks due;
    uint64_t sequence;
    mutable OnceClosure task;
    bool operator>(const DelayedTask& o) const {
      return due != o.due ? due > o.due : sequence > o.sequence;
    }
  };

  // base::Lock in the shape std::unique_lock and the condition variable
  // want. On Windows it is a slim reader-writer lock, which a contended
  // post and take settle in user space rather than in kernel objects.
  class QueueLock {
   public:
    void lock() { lock_.Acquire(); }
    void unlock() { lock_.Release(); }

   private:
    Lock lock_;
  };

  // Moves delayed tasks that are due to the immediate queue. Lock held.
  void PromoteDueTasks(TimeTicks now);

  // Wakes the owning thread for a post or WakeUp. Lock held; returns true
  // when the pump must be woken once the lock is released.
  bool NotifyLocked();
  void WakePumpUnlocked();

  Pump* pump_ = nullptr;
  TimeTicks (*now_)() = &TimeTicks::Now;
  bool virtual_time_ = false;
  QueueLock lock_;
  std::condition_variable_any wake_;
  // The owning thread waits in the pump (set and cleared under the lock).
  // Only then does a post have to wake it: otherwise the thread looks at
  // the queue again before it waits.
  bool pump_waiting_ = false;
  // Posts that decided to wake the pump and have not finished doing so.
  // Shutdown waits for them, since the pump goes right after it.
  std::atomic<int> pump_wakes_in_progress_{0};
  std::deque<OnceClosure> immediate_;
  std::priority_queue<DelayedTask, std::vector<DelayedTask>, std::greater<>>
      delayed_;
  uint64_t next_sequence_ = 0;
  bool shut_down_ = false;
};

}  // namespace base::internal

#endif  // BASE_TASK_TASK_QUEUE_H_
