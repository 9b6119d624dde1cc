#ifndef BASE_RUN_LOOP_H_
#define BASE_RUN_LOOP_H_

#include "base/functional/callback.h"
#include "base/location.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/task/single_thread_task_runner.h"

namespace base {

namespace internal {
class TaskQueue;
}

// Runs the current thread's tasks until quit. A quit that comes before Run
// makes Run return at once. Loops may nest.
class RunLoop {
 public:
  enum class Type { kDefault, kNestableTasksAllowed };

  explicit RunLoop(Type type = Type::kDefault);
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;
  ~RunLoop();

  void Run(const Location& location = Location::Current());
  // Runs the tasks that are ready now, and those they post, until none is
  // left or the loop is quit. Delayed tasks not yet due are left.
  void RunUntilIdle();

  // On the loop's own thread.
  void Quit();
  // A closure that quits this loop; it may be run on any thread, where it
  // posts the quit to this loop's thread. It does nothing once the loop is
  // gone.
  RepeatingClosure QuitClosure();

  bool running() const { return running_; }

 private:
  internal::TaskQueue* const queue_;
  const scoped_refptr<SingleThreadTaskRunner> origin_;
  bool running_ = false;
  bool quit_called_ = false;
  WeakPtrFactory<RunLoop> weak_factory_{this};
};

}  // namespace base

#endif  // BASE_RUN_LOOP_H_
