/*
 * Runs closures from the current thread's task queue one at a time until Quit sets a flag, which
 * both loops read between tasks.
 */
#include "base/run_loop.h"

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/task/single_thread_task_executor.h"
#include "base/task/task_queue.h"

namespace base {

RunLoop::RunLoop(Type type)
    : queue_(SingleThreadTaskExecutor::CurrentQueue()),
      origin_(SingleThreadTaskRunner::GetCurrentDefault()) {
  // A run loop needs the thread's task executor.
  CHECK(queue_);
  CHECK(origin_);
}

RunLoop::~RunLoop() = default;

void RunLoop::Run(const Location& location) {
  CHECK(!running_);
  running_ = true;
  while (!quit_called_) {
    // Waits while the queue is empty, so only a new task or shutdown leads back to the flag test.
    OnceClosure task = queue_->Take(/*wait=*/true);
    if (!task)
      break;  // The queue shut down.
    std::move(task).Run();
  }
  running_ = false;
}

void RunLoop::RunUntilIdle() {
  CHECK(!running_);
  running_ = true;
  while (!quit_called_) {
    OnceClosure task = queue_->Take(/*wait=*/false);
    if (!task)
      break;
    std::move(task).Run();
  }
  running_ = false;
}

void RunLoop::Quit() {
  // Nothing clears this flag, so a later Run also returns at once.
  quit_called_ = true;
}

RepeatingClosure RunLoop::QuitClosure() {
  return BindRepeating(
      [](const scoped_refptr<SingleThreadTaskRunner>& origin,
         const WeakPtr<RunLoop>& loop) {
        // Posting also wakes a loop that is waiting in Take.
        origin->PostTask(FROM_HERE, BindOnce(&RunLoop::Quit, loop));
      },
      origin_, weak_factory_.GetWeakPtr());
}

}  // namespace base
