#ifndef BASE_TASK_TASK_RUNNER_H_
#define BASE_TASK_TASK_RUNNER_H_

#include <memory>
#include <optional>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/location.h"
#include "base/memory/ref_counted.h"
#include "base/time/time.h"

namespace base {

// Something that runs posted tasks. A post returns false when the task was
// refused (the destination has shut down); the task is then destroyed.
class TaskRunner : public RefCountedThreadSafe<TaskRunner> {
 public:
  bool PostTask(const Location& from_here, OnceClosure task) {
    return PostDelayedTask(from_here, std::move(task), TimeDelta());
  }
  virtual bool PostDelayedTask(const Location& from_here,
                               OnceClosure task,
                               TimeDelta delay) = 0;
  virtual bool RunsTasksInCurrentSequence() const = 0;

  // Runs `task` here, then `reply` on the caller's current sequence.
  bool PostTaskAndReply(const Location& from_here,
                        OnceClosure task,
                        OnceClosure reply);

  // Runs `task` here and hands its result to `reply` on the caller's
  // current sequence. The result lives in one heap slot that the two share;
  // when the reply is dropped without running, the slot and the result in
  // it are destroyed.
  template <typename R, typename ReplyArg>
  bool PostTaskAndReplyWithResult(const Location& from_here,
                                  OnceCallback<R()> task,
                                  OnceCallback<void(ReplyArg)> reply) {
    // The reply owns the slot and outlives the task (see PostTaskAndReply).
    auto slot = std::make_unique<std::optional<R>>();
    std::optional<R>* raw = slot.get();
    return PostTaskAndReply(from_here,
                            BindOnce(
                                [](OnceCallback<R()> t, std::optional<R>* out) {
                                  out->emplace(std::move(t).Run());
                                },
                                std::move(task), raw),
                            BindOnce(
                                [](OnceCallback<void(ReplyArg)> r,
                                   std::unique_ptr<std::optional<R>> result) {
                                  std::move(r).Run(std::move(**result));
                                },
                                std::move(reply), std::move(slot)));
  }

 protected:
  friend class RefCountedThreadSafe<TaskRunner>;
  TaskRunner() = default;
  virtual ~TaskRunner() = default;
};

}  // namespace base

#endif  // BASE_TASK_TASK_RUNNER_H_
