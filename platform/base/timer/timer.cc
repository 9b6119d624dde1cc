#include "base/timer/timer.h"

#include "base/check.h"

namespace base {

OneShotTimer::OneShotTimer() = default;

OneShotTimer::~OneShotTimer() {
  Stop();
}

void OneShotTimer::Start(const Location& posted_from,
                         TimeDelta delay,
                         OnceClosure task) {
  posted_from_ = posted_from;
  delay_ = delay;
  user_task_ = std::move(task);
  Schedule();
}

void OneShotTimer::Stop() {
  running_ = false;
  weak_factory_.InvalidateWeakPtrs();
  user_task_.Reset();
}

void OneShotTimer::Reset() {
  if (user_task_)
    Schedule();
}

void OneShotTimer::FireNow() {
  if (running_)
    OnScheduledTaskInvoked();
}

void OneShotTimer::SetTaskRunner(
    scoped_refptr<SequencedTaskRunner> task_runner) {
  task_runner_ = std::move(task_runner);
}

void OneShotTimer::Schedule() {
  weak_factory_.InvalidateWeakPtrs();
  scoped_refptr<SequencedTaskRunner> runner =
      task_runner_ ? task_runner_ : SequencedTaskRunner::GetCurrentDefault();
  CHECK(runner);
  running_ = true;
  runner->PostDelayedTask(
      posted_from_,
      BindOnce(&OneShotTimer::OnScheduledTaskInvoked,
               weak_factory_.GetWeakPtr()),
      delay_);
}

void OneShotTimer::OnScheduledTaskInvoked() {
  weak_factory_.InvalidateWeakPtrs();
  running_ = false;
  // The task may destroy the timer: nothing touches `this` after it.
  OnceClosure task = std::move(user_task_);
  std::move(task).Run();
}

}  // namespace base
