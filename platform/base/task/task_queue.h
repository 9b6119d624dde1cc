#ifndef BASE_TASK_TASK_QUEUE_H_
#define BASE_TASK_TASK_QUEUE_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <queue>
#include <vector>

#include "base/functional/callback.h"
#include "base/location.h"
#include "base/memory/ref_counted.h"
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

  // False once the queue has shut down; the task is then destroyed by the
  // caller's copy going out of scope.
  bool Post(const Location& from_here, OnceClosure task, TimeDelta delay);

  // The next task that is due. With `wait`, blocks until one is due;
  // without, returns a null callback when none is.
  OnceClosure Take(bool wait);

  // Whether a task is due now.
  bool HasReadyTask();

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

  // Moves delayed tasks that are due to the immediate queue. Lock held.
  void PromoteDueTasks(TimeTicks now);

  Pump* pump_ = nullptr;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<OnceClosure> immediate_;
  std::priority_queue<DelayedTask, std::vector<DelayedTask>, std::greater<>>
      delayed_;
  uint64_t next_sequence_ = 0;
  bool shut_down_ = false;
};

}  // namespace base::internal

#endif  // BASE_TASK_TASK_QUEUE_H_
