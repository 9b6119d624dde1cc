/*
 * Hands out one task runner per task type, each a thin layer over the thread's default runner that
 * records posts and enforces shutdown. The runners and their owner share one state object, which
 * also travels with every task passed on. A single flag there thus stops new posts and pending
 * tasks of all types at once.
 */
#include "third_party/blink/renderer/platform/scheduler/task_type_runners.h"

#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"

namespace blink {

// Shared ownership lets a runner kept by a caller, or a task still queued, read the flag after the
// TaskTypeRunners object is gone.
struct TaskTypeRunners::State {
  bool shut_down = false;
  std::vector<PostedTaskRecord> posts;
};

class TaskTypeRunners::Runner : public base::SingleThreadTaskRunner {
 public:
  Runner(TaskType type,
         std::shared_ptr<State> state,
         scoped_refptr<base::SingleThreadTaskRunner> target)
      : type_(type), state_(std::move(state)), target_(std::move(target)) {}

  bool PostDelayedTask(const base::Location& from_here,
                       base::OnceClosure task,
                       base::TimeDelta delay) override {
    // Recorded before the shutdown check, so refused posts appear in posts() too.
    state_->posts.push_back({type_, from_here, delay});
    if (state_->shut_down)
      return false;
    return target_->PostDelayedTask(
        from_here,
        base::BindOnce(
            [](std::shared_ptr<State> state, base::OnceClosure task) {
              // Checked again when the task comes due: one posted with a 100 ms delay is dropped
              // if Shutdown() comes after 50 ms.
              if (!state->shut_down)
                std::move(task).Run();
            },
            state_, std::move(task)),
        delay);
  }
  bool RunsTasksInCurrentSequence() const override {
    return target_->RunsTasksInCurrentSequence();
  }

 private:
  ~Runner() override = default;

  const TaskType type_;
  const std::shared_ptr<State> state_;
  const scoped_refptr<base::SingleThreadTaskRunner> target_;
};

TaskTypeRunners::TaskTypeRunners() : state_(std::make_shared<State>()) {}

TaskTypeRunners::~TaskTypeRunners() {
  Shutdown();
}

scoped_refptr<base::SingleThreadTaskRunner> TaskTypeRunners::Get(
    TaskType type) {
  // Repeated calls for a type return the same runner, also after shutdown.
  auto it = runners_.find(type);
  if (it != runners_.end())
    return it->second;
  // The default runner is looked up on the first request for each type, so that call must come
  // from a thread that has one.
  scoped_refptr<base::SingleThreadTaskRunner> target =
      base::SingleThreadTaskRunner::GetCurrentDefault();
  CHECK(target) << "a frame's task runners need a task environment";
  auto runner = base::MakeRefCounted<Runner>(type, state_, std::move(target));
  runners_.emplace(type, runner);
  return runner;
}

void TaskTypeRunners::Shutdown() {
  // Nothing sets this back to false; shutdown is final, and calling it twice is harmless.
  state_->shut_down = true;
}

bool TaskTypeRunners::IsShutdown() const {
  return state_->shut_down;
}

const std::vector<PostedTaskRecord>& TaskTypeRunners::posts() const {
  return state_->posts;
}

}  // namespace blink
