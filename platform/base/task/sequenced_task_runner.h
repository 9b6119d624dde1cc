#ifndef BASE_TASK_SEQUENCED_TASK_RUNNER_H_
#define BASE_TASK_SEQUENCED_TASK_RUNNER_H_

#include "base/memory/scoped_refptr.h"
#include "base/task/task_runner.h"

namespace base {

// A task runner whose tasks run one at a time, in posting order.
class SequencedTaskRunner : public TaskRunner {
 public:
  // The runner of the sequence the caller runs on; null when there is none
  // (for example inside a parallel thread-pool task).
  static scoped_refptr<SequencedTaskRunner> GetCurrentDefault();
  static bool HasCurrentDefault();

 protected:
  ~SequencedTaskRunner() override = default;
};

}  // namespace base

#endif  // BASE_TASK_SEQUENCED_TASK_RUNNER_H_
