/*
 * Binds a task queue to the constructing thread through two thread-local pointers, one to the
 * current runner and one to the current queue. Posts from any thread go through the runner into
 * the shared queue. The executor and its default handle save the previous pointers and put them
 * back when destroyed, so nested executors must go in reverse order, on the thread that made them.
 */
#include "base/task/single_thread_task_executor.h"

#include <thread>

#include "base/task/task_queue.h"

#if defined(_WIN32)
#include "base/message_loop/message_pump_io_win.h"
#endif

namespace base {

namespace {

// Not owning: the executor's task_runner_ is declared before its current_default_, so the runner
// outlives this pointer to it.
thread_local SingleThreadTaskRunner* g_current_runner = nullptr;
thread_local internal::TaskQueue* g_current_queue = nullptr;

class ThreadTaskRunner final : public SingleThreadTaskRunner {
 public:
  explicit ThreadTaskRunner(scoped_refptr<internal::TaskQueue> queue)
      : queue_(std::move(queue)), thread_(std::this_thread::get_id()) {}

  bool PostDelayedTask(const Location& from_here,
                       OnceClosure task,
                       TimeDelta delay) override {
    return queue_->Post(from_here, std::move(task), delay);
  }
  bool PostTaskWithoutWake(const Location& from_here,
                           OnceClosure task) override {
    return queue_->Post(from_here, std::move(task), TimeDelta(),
                        /*wake=*/false);
  }
  bool RunsTasksInCurrentSequence() const override {
    return std::this_thread::get_id() == thread_;
  }

 private:
  ~ThreadTaskRunner() override = default;

  // Shared with the executor, so a runner kept after the executor is gone can still post and gets
  // false.
  const scoped_refptr<internal::TaskQueue> queue_;
  const std::thread::id thread_;
};

}  // namespace

namespace internal {

uint64_t CurrentSequenceToken() {
  // A thread without a runner is identified by its own token instead.
  return g_current_runner ? g_current_runner->sequence_token()
                          : CurrentThreadToken();
}

}  // namespace internal

scoped_refptr<SequencedTaskRunner> SequencedTaskRunner::GetCurrentDefault() {
  return scoped_refptr<SequencedTaskRunner>(g_current_runner);
}

bool SequencedTaskRunner::HasCurrentDefault() {
  return g_current_runner != nullptr;
}

scoped_refptr<SingleThreadTaskRunner>
SingleThreadTaskRunner::GetCurrentDefault() {
  return scoped_refptr<SingleThreadTaskRunner>(g_current_runner);
}

bool SingleThreadTaskRunner::HasCurrentDefault() {
  return g_current_runner != nullptr;
}

SingleThreadTaskRunner::CurrentDefaultHandle::CurrentDefaultHandle(
    SingleThreadTaskRunner* runner)
    : previous_(g_current_runner) {
  g_current_runner = runner;
}

SingleThreadTaskRunner::CurrentDefaultHandle::~CurrentDefaultHandle() {
  g_current_runner = previous_;
}

SingleThreadTaskExecutor::SingleThreadTaskExecutor(MessagePumpType type)
    : type_(type),
      queue_(MakeRefCounted<internal::TaskQueue>()),
      task_runner_(MakeRefCounted<ThreadTaskRunner>(queue_)),
      current_default_(task_runner_.get()),
      previous_queue_(g_current_queue) {
#if defined(_WIN32)
  if (type_ == MessagePumpType::IO) {
    io_pump_ = std::make_unique<MessagePumpForIO>(queue_.get());
    queue_->SetPump(io_pump_.get());
    MessagePumpForIO::SetCurrent(io_pump_.get());
  }
#endif
  g_current_queue = queue_.get();
}

SingleThreadTaskExecutor::~SingleThreadTaskExecutor() {
  // Comes first because io_pump_ is destroyed after this body, and Shutdown waits for wakes still
  // in progress on it. The dropped tasks' destructors still see this executor's runner as the
  // current default.
  queue_->Shutdown();
#if defined(_WIN32)
  if (io_pump_)
    MessagePumpForIO::SetCurrent(nullptr);
#endif
  g_current_queue = previous_queue_;
}

internal::TaskQueue* SingleThreadTaskExecutor::CurrentQueue() {
  return g_current_queue;
}

}  // namespace base
