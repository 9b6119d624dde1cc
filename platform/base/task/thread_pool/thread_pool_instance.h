#ifndef BASE_TASK_THREAD_POOL_THREAD_POOL_INSTANCE_H_
#define BASE_TASK_THREAD_POOL_THREAD_POOL_INSTANCE_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/functional/callback.h"
#include "base/location.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/task_traits.h"
#include "base/time/time.h"

namespace base {

namespace internal {
class TaskQueue;
}

// The process's thread pool. Create it once, start it, post to it through
// base::ThreadPool, and shut it down before the process ends. Tasks posted
// before Start wait for it.
class ThreadPoolInstance {
 public:
  struct InitParams {
    explicit InitParams(size_t max_num_foreground_threads)
        : max_num_foreground_threads(max_num_foreground_threads) {}
    size_t max_num_foreground_threads;
  };

  explicit ThreadPoolInstance(std::string_view name);
  ThreadPoolInstance(const ThreadPoolInstance&) = delete;
  ThreadPoolInstance& operator=(const ThreadPoolInstance&) = delete;
  ~ThreadPoolInstance();

  static void Create(std::string_view name);
  static void CreateAndStartWithDefaultParams(std::string_view name);
  static ThreadPoolInstance* Get();
  // Replaces the process instance; the old one is shut down and joined.
  static void Set(std::unique_ptr<ThreadPoolInstance> instance);

  void Start(const InitParams& params);
  void StartWithDefaultParams();
  // Blocking: refuses new tasks, destroys those that have not started,
  // waits for the running ones and joins the workers. Idempotent.
  void Shutdown();
  void JoinForTesting() { Shutdown(); }

  bool PostDelayedTask(const Location& from_here,
                       const TaskTraits& traits,
                       OnceClosure task,
                       TimeDelta delay);

  // Tasks posted and not yet finished or destroyed.
  size_t NumIncompleteTasksForTesting() const { return incomplete_->load(); }

  const std::string& name() const { return name_; }

 private:
  void WorkerMain();

  const std::string name_;
  const scoped_refptr<internal::TaskQueue> queue_;
  const std::shared_ptr<std::atomic<size_t>> incomplete_;
  std::mutex lock_;
  std::vector<std::thread> workers_;
  bool started_ = false;
  bool shut_down_ = false;
};

}  // namespace base

#endif  // BASE_TASK_THREAD_POOL_THREAD_POOL_INSTANCE_H_
