#ifndef BASE_TASK_SEQUENCED_TASK_RUNNER_H_
#define BASE_TASK_SEQUENCED_TASK_RUNNER_H_

#include <cstdint>

#include "base/memory/scoped_refptr.h"
#include "base/sequence_token.h"
#include "base/task/task_runner.h"

namespace base {

// A task runner whose tasks run one at a time, in posting order.
class SequencedTaskRunner : public TaskRunner {
 public:
  // The runner of the sequence the caller runs on; null when there is none
  // (for example inside a parallel thread-pool task).
  static scoped_refptr<SequencedTaskRunner> GetCurrentDefault();
  static bool HasCurrentDefault();

  // Names this runner's sequence for sequence checkers.
  uint64_t sequence_token() const { return sequence_token_; }

 protected:
  ~SequencedTaskRunner() override = default;

 private:
  const uint64_t sequence_token_ = internal::NewSequenceToken();
};

}  // namespace base

#endif  // BASE_TASK_SEQUENCED_TASK_RUNNER_H_
