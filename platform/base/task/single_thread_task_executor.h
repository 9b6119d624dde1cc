#ifndef BASE_TASK_SINGLE_THREAD_TASK_EXECUTOR_H_
#define BASE_TASK_SINGLE_THREAD_TASK_EXECUTOR_H_

#include <memory>

#include "base/memory/scoped_refptr.h"
#include "base/message_loop/message_pump_type.h"
#include "base/task/single_thread_task_runner.h"

namespace base {

namespace internal {
class TaskQueue;
}
#if defined(_WIN32)
class MessagePumpForIO;
#endif

// Gives the constructing thread a task queue and makes its runner the
// thread's current default. Tasks run inside RunLoop::Run. When the
// executor goes, queued tasks are destroyed and later posts are refused.
class SingleThreadTaskExecutor {
 public:
  explicit SingleThreadTaskExecutor(
      MessagePumpType type = MessagePumpType::DEFAULT);
  SingleThreadTaskExecutor(const SingleThreadTaskExecutor&) = delete;
  SingleThreadTaskExecutor& operator=(const SingleThreadTaskExecutor&) = delete;
  ~SingleThreadTaskExecutor();

  const scoped_refptr<SingleThreadTaskRunner>& task_runner() const {
    return task_runner_;
  }
  MessagePumpType type() const { return type_; }

  // The queue of the calling thread's executor, or null.
  static internal::TaskQueue* CurrentQueue();

 private:
  const MessagePumpType type_;
  scoped_refptr<internal::TaskQueue> queue_;
  scoped_refptr<SingleThreadTaskRunner> task_runner_;
  SingleThreadTaskRunner::CurrentDefaultHandle current_default_;
  internal::TaskQueue* previous_queue_;
#if defined(_WIN32)
  // The I/O pump of an IO executor: the thread waits for its tasks and its
  // watched objects together.
  std::unique_ptr<MessagePumpForIO> io_pump_;
#endif
};

}  // namespace base

#endif  // BASE_TASK_SINGLE_THREAD_TASK_EXECUTOR_H_
