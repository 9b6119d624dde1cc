#ifndef BASE_TASK_SINGLE_THREAD_TASK_RUNNER_H_
#define BASE_TASK_SINGLE_THREAD_TASK_RUNNER_H_

#include "base/memory/scoped_refptr.h"
#include "base/task/sequenced_task_runner.h"

namespace base {

// A sequenced task runner bound to one thread.
class SingleThreadTaskRunner : public SequencedTaskRunner {
 public:
  static scoped_refptr<SingleThreadTaskRunner> GetCurrentDefault();
  static bool HasCurrentDefault();

  bool BelongsToCurrentThread() const { return RunsTasksInCurrentSequence(); }

  // Queues `task` without waking the thread if it waits for work: the task
  // runs, in posting order, when the thread next wakes for something else.
  // For notices that nothing waits for; waking a thread can cost a system
  // call on each side.
  virtual bool PostTaskWithoutWake(const Location& from_here,
                                   OnceClosure task) {
    return PostTask(from_here, std::move(task));
  }

  // Makes `runner` the current default of this thread for its lifetime.
  class CurrentDefaultHandle {
   public:
    explicit CurrentDefaultHandle(SingleThreadTaskRunner* runner);
    CurrentDefaultHandle(const CurrentDefaultHandle&) = delete;
    CurrentDefaultHandle& operator=(const CurrentDefaultHandle&) = delete;
    ~CurrentDefaultHandle();

   private:
    SingleThreadTaskRunner* previous_;
  };

 protected:
  ~SingleThreadTaskRunner() override = default;
};

}  // namespace base

#endif  // BASE_TASK_SINGLE_THREAD_TASK_RUNNER_H_
