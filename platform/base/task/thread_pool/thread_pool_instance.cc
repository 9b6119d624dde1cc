/*
 * Runs posted closures on worker threads that all take from one shared queue. A post looks up the
 * process instance, ties the closure to a counter and queues it; a worker takes it out and runs it
 * without holding lock_, which guards the worker list and the start and shutdown flags. The traits
 * travel with a post but do not affect how it is queued. Shutdown is final: the same instance
 * cannot be started again.
 */
#include "base/task/thread_pool/thread_pool_instance.h"

#include <algorithm>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/task/task_queue.h"
#include "base/task/thread_pool.h"
#include "base/time/time_override.h"

namespace base {

namespace {

std::unique_ptr<ThreadPoolInstance>& Instance() {
  static std::unique_ptr<ThreadPoolInstance> instance;
  return instance;
}

// Counts a task as incomplete from its post until its closure is destroyed,
// which happens after it ran or when it is dropped unrun.
class IncompleteMark {
 public:
  explicit IncompleteMark(std::shared_ptr<std::atomic<size_t>> count)
      : count_(std::move(count)) {
    count_->fetch_add(1);
  }
  // Moving empties the source's pointer, so of the objects a mark passes through on its way into
  // the closure only the last one subtracts: one post adds 1 and later takes 1 away.
  IncompleteMark(IncompleteMark&& other) = default;
  IncompleteMark& operator=(IncompleteMark&&) = delete;
  ~IncompleteMark() {
    if (count_)
      count_->fetch_sub(1);
  }

 private:
  // Shared with the pool, so a closure destroyed after the pool can still reach the counter.
  std::shared_ptr<std::atomic<size_t>> count_;
};

class PooledTaskRunner final : public TaskRunner {
 public:
  explicit PooledTaskRunner(const TaskTraits& traits) : traits_(traits) {}

  bool PostDelayedTask(const Location& from_here,
                       OnceClosure task,
                       TimeDelta delay) override {
    // Looked up at each post, so a runner may be made before the pool and follows a replacement
    // made through Set.
    ThreadPoolInstance* pool = ThreadPoolInstance::Get();
    return pool &&
           pool->PostDelayedTask(from_here, traits_, std::move(task), delay);
  }
  bool RunsTasksInCurrentSequence() const override { return false; }

 private:
  ~PooledTaskRunner() override = default;
  const TaskTraits traits_;
};

}  // namespace

ThreadPoolInstance::ThreadPoolInstance(std::string_view name)
    : name_(name),
      queue_(MakeRefCounted<internal::TaskQueue>()),
      incomplete_(std::make_shared<std::atomic<size_t>>(0)) {
  // Pool delays take real time, also in tests with mock time: nothing moves
  // a mock clock for the workers.
  queue_->SetClock(&subtle::TimeTicksNowIgnoringOverride);
}

ThreadPoolInstance::~ThreadPoolInstance() {
  // Has to finish before the members go: workers use queue_, and destroying a joinable std::thread
  // terminates the process.
  Shutdown();
}

void ThreadPoolInstance::Create(std::string_view name) {
  Set(std::make_unique<ThreadPoolInstance>(name));
}

void ThreadPoolInstance::CreateAndStartWithDefaultParams(
    std::string_view name) {
  Create(name);
  Get()->StartWithDefaultParams();
}

ThreadPoolInstance* ThreadPoolInstance::Get() {
  return Instance().get();
}

void ThreadPoolInstance::Set(std::unique_ptr<ThreadPoolInstance> instance) {
  std::unique_ptr<ThreadPoolInstance> old = std::move(Instance());
  // The new instance is in place before the old one joins its workers, so a task still running
  // there posts to the new pool.
  Instance() = std::move(instance);
  old.reset();
}

void ThreadPoolInstance::Start(const InitParams& params) {
  std::lock_guard<std::mutex> hold(lock_);
  if (started_ || shut_down_)
    return;
  started_ = true;
  // A request for 0 threads still gives one worker; with none, queued tasks would never run.
  size_t count = std::max<size_t>(1, params.max_num_foreground_threads);
  for (size_t i = 0; i < count; ++i)
    workers_.emplace_back(&ThreadPoolInstance::WorkerMain, this);
}

void ThreadPoolInstance::StartWithDefaultParams() {
  // May be 0 when unknown. 0, 1 and 4 cores give 3 threads, 8 cores give 7.
  size_t cores = std::thread::hardware_concurrency();
  Start(InitParams(std::max<size_t>(3, cores > 1 ? cores - 1 : 1)));
}

void ThreadPoolInstance::Shutdown() {
  // The join works on a local list after lock_ is released, so a running task that calls Start or
  // Shutdown meanwhile returns early instead of deadlocking. The first call must not come from a
  // pool task, which would join its own thread.
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (shut_down_)
      return;
    shut_down_ = true;
    workers.swap(workers_);
  }
  // Drops the tasks that have not started and wakes every idle worker.
  queue_->Shutdown();
  for (std::thread& worker : workers)
    worker.join();
}

bool ThreadPoolInstance::PostDelayedTask(const Location& from_here,
                                         const TaskTraits& traits,
                                         OnceClosure task,
                                         TimeDelta delay) {
  // The mark is made before the queue sees the closure, so the count cannot drop for a task before
  // it has risen.
  return queue_->Post(
      from_here,
      BindOnce([](IncompleteMark, OnceClosure t) { std::move(t).Run(); },
               IncompleteMark(incomplete_), std::move(task)),
      delay);
}

void ThreadPoolInstance::WorkerMain() {
  for (;;) {
    OnceClosure task = queue_->Take(/*wait=*/true);
    if (!task)
      return;  // Shut down.
    std::move(task).Run();
  }
}

bool ThreadPool::PostTask(const Location& from_here, OnceClosure task) {
  return PostTask(from_here, TaskTraits(), std::move(task));
}

bool ThreadPool::PostTask(const Location& from_here,
                          const TaskTraits& traits,
                          OnceClosure task) {
  return PostDelayedTask(from_here, traits, std::move(task), TimeDelta());
}

bool ThreadPool::PostDelayedTask(const Location& from_here,
                                 const TaskTraits& traits,
                                 OnceClosure task,
                                 TimeDelta delay) {
  ThreadPoolInstance* pool = ThreadPoolInstance::Get();
  return pool &&
         pool->PostDelayedTask(from_here, traits, std::move(task), delay);
}

bool ThreadPool::PostTaskAndReply(const Location& from_here,
                                  const TaskTraits& traits,
                                  OnceClosure task,
                                  OnceClosure reply) {
  return CreateTaskRunner(traits)->PostTaskAndReply(from_here, std::move(task),
                                                    std::move(reply));
}

scoped_refptr<TaskRunner> ThreadPool::CreateTaskRunner(
    const TaskTraits& traits) {
  return MakeRefCounted<PooledTaskRunner>(traits);
}

}  // namespace base
