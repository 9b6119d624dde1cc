#ifndef BASE_TASK_THREAD_POOL_H_
#define BASE_TASK_THREAD_POOL_H_

#include "base/functional/callback.h"
#include "base/location.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/task_runner.h"
#include "base/task/task_traits.h"
#include "base/task/thread_pool/thread_pool_instance.h"

namespace base {

// Posting to the process thread pool. Every post returns false when there
// is no pool or it has shut down. Pool tasks run in parallel, with no
// current sequence of their own.
class ThreadPool {
 public:
  static bool PostTask(const Location& from_here, OnceClosure task);
  static bool PostTask(const Location& from_here,
                       const TaskTraits& traits,
                       OnceClosure task);
  static bool PostDelayedTask(const Location& from_here,
                              const TaskTraits& traits,
                              OnceClosure task,
                              TimeDelta delay);
  // `reply` runs on the caller's current sequence once `task` ran.
  static bool PostTaskAndReply(const Location& from_here,
                               const TaskTraits& traits,
                               OnceClosure task,
                               OnceClosure reply);
  // `reply` gets `task`'s result on the caller's current sequence; the
  // result is destroyed with the reply when the reply is dropped.
  template <typename R, typename ReplyArg>
  static bool PostTaskAndReplyWithResult(const Location& from_here,
                                         const TaskTraits& traits,
                                         OnceCallback<R()> task,
                                         OnceCallback<void(ReplyArg)> reply) {
    return CreateTaskRunner(traits)->PostTaskAndReplyWithResult(
        from_here, std::move(task), std::move(reply));
  }

  static scoped_refptr<TaskRunner> CreateTaskRunner(const TaskTraits& traits);
};

}  // namespace base

#endif  // BASE_TASK_THREAD_POOL_H_
