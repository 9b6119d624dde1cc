#include "base/sequence_token.h"

#include <atomic>

namespace base::internal {

uint64_t NewSequenceToken() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

uint64_t CurrentThreadToken() {
  thread_local const uint64_t token = NewSequenceToken();
  return token;
}

// CurrentSequenceToken lives with the thread's current default task runner,
// in task/single_thread_task_executor.cc.

}  // namespace base::internal
