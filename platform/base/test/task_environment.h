#ifndef BASE_TEST_TASK_ENVIRONMENT_H_
#define BASE_TEST_TASK_ENVIRONMENT_H_

#include <memory>

#include "base/memory/scoped_refptr.h"
#include "base/task/single_thread_task_executor.h"
#include "base/task/single_thread_task_runner.h"

namespace base::test {

// A main-thread task executor plus a started process thread pool, for
// tests. Destroying it shuts the pool down and joins it first.
class TaskEnvironment {
 public:
  enum class MainThreadType { DEFAULT, IO };

  explicit TaskEnvironment(MainThreadType type = MainThreadType::DEFAULT);
  TaskEnvironment(const TaskEnvironment&) = delete;
  TaskEnvironment& operator=(const TaskEnvironment&) = delete;
  ~TaskEnvironment();

  // Runs main-thread tasks and waits for pool tasks until neither has work
  // left that is due now.
  void RunUntilIdle();

  scoped_refptr<SingleThreadTaskRunner> GetMainThreadTaskRunner() const {
    return executor_->task_runner();
  }

 private:
  std::unique_ptr<SingleThreadTaskExecutor> executor_;
};

}  // namespace base::test

#endif  // BASE_TEST_TASK_ENVIRONMENT_H_
