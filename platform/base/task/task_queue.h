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
  TaskQueue();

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
