#include "base/test/task_environment.h"

#include <thread>

#include "base/run_loop.h"
#include "base/task/task_queue.h"
#include "base/task/thread_pool/thread_pool_instance.h"

namespace base::test {

TaskEnvironment::TaskEnvironment(MainThreadType type)
    : executor_(std::make_unique<SingleThreadTaskExecutor>(
          type == MainThreadType::IO ? MessagePumpType::IO
                                     : MessagePumpType::DEFAULT)) {
  ThreadPoolInstance::Create("TaskEnvironment");
  ThreadPoolInstance::Get()->StartWithDefaultParams();
}

TaskEnvironment::~TaskEnvironment() {
  ThreadPoolInstance::Set(nullptr);
  executor_.reset();
}

void TaskEnvironment::RunUntilIdle() {
  ThreadPoolInstance* pool = ThreadPoolInstance::Get();
  for (;;) {
    RunLoop().RunUntilIdle();
    if (pool && pool->NumIncompleteTasksForTesting() > 0) {
      std::this_thread::yield();
      continue;
    }
    // The pool is idle; whatever it posted here is queued by now.
    if (!SingleThreadTaskExecutor::CurrentQueue()->HasReadyTask())
      return;
  }
}

}  // namespace base::test
