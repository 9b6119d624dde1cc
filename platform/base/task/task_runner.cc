#include "base/task/task_runner.h"

#include "base/task/sequenced_task_runner.h"

namespace base {

namespace {

// Carries a task and its reply. The reply always runs, or is destroyed, on
// the sequence it came from, unless that sequence has shut down.
class TaskAndReplyRelay {
 public:
  TaskAndReplyRelay(const Location& from_here,
                    OnceClosure task,
                    OnceClosure reply,
                    scoped_refptr<SequencedTaskRunner> reply_runner)
      : from_here_(from_here),
        task_(std::move(task)),
        reply_(std::move(reply)),
        reply_runner_(std::move(reply_runner)) {}
  TaskAndReplyRelay(TaskAndReplyRelay&&) = default;
  TaskAndReplyRelay& operator=(TaskAndReplyRelay&&) = default;

  ~TaskAndReplyRelay() {
    if (!reply_ || !reply_runner_ ||
        reply_runner_->RunsTasksInCurrentSequence()) {
      return;
    }
    // Dropped elsewhere: send the reply home to be destroyed there.
    reply_runner_->PostTask(from_here_,
                            BindOnce([](OnceClosure) {}, std::move(reply_)));
  }

  static void RunTaskAndPostReply(TaskAndReplyRelay relay) {
    std::move(relay.task_).Run();
    scoped_refptr<SequencedTaskRunner> runner = relay.reply_runner_;
    Location from_here = relay.from_here_;
    runner->PostTask(from_here,
                     BindOnce(&TaskAndReplyRelay::RunReply, std::move(relay)));
  }

 private:
  static void RunReply(TaskAndReplyRelay relay) {
    std::move(relay.reply_).Run();
  }

  Location from_here_;
  OnceClosure task_;
  OnceClosure reply_;
  scoped_refptr<SequencedTaskRunner> reply_runner_;
};

}  // namespace

bool TaskRunner::PostTaskAndReply(const Location& from_here,
                                  OnceClosure task,
                                  OnceClosure reply) {
  if (!SequencedTaskRunner::HasCurrentDefault())
    return false;
  return PostTask(
      from_here,
      BindOnce(&TaskAndReplyRelay::RunTaskAndPostReply,
               TaskAndReplyRelay(from_here, std::move(task), std::move(reply),
                                 SequencedTaskRunner::GetCurrentDefault())));
}

}  // namespace base
