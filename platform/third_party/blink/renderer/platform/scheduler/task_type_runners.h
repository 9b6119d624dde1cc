#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_SCHEDULER_TASK_TYPE_RUNNERS_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_SCHEDULER_TASK_TYPE_RUNNERS_H_

#include <map>
#include <memory>
#include <vector>

#include "base/location.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "third_party/blink/public/platform/task_type.h"

namespace blink {

// One post to a frame's or window's task runner, as recorded.
struct PostedTaskRecord {
  TaskType type;
  base::Location from;
  base::TimeDelta delay;
};

// The task runners of one frame or window, one per task type, all running
// on the thread's default runner. Every post is recorded. Once shut down
// (the frame detached, the window's context destroyed) posts are refused
// and the tasks already posted do not run.
class TaskTypeRunners {
 public:
  TaskTypeRunners();
  TaskTypeRunners(const TaskTypeRunners&) = delete;
  TaskTypeRunners& operator=(const TaskTypeRunners&) = delete;
  ~TaskTypeRunners();

  scoped_refptr<base::SingleThreadTaskRunner> Get(TaskType type);
  void Shutdown();
  bool IsShutdown() const;

  const std::vector<PostedTaskRecord>& posts() const;

 private:
  struct State;
  class Runner;

  std::shared_ptr<State> state_;
  std::map<TaskType, scoped_refptr<base::SingleThreadTaskRunner>> runners_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_SCHEDULER_TASK_TYPE_RUNNERS_H_
