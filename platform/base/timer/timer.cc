/*
 * Runs a task after a delay, once or repeatedly, by posting delayed tasks to a sequence. Start
 * stores the task and Schedule posts a callback bound to a weak pointer. A posted callback is not
 * withdrawn: Cancel, or a new Schedule, invalidates its pointer so that it does nothing when it
 * comes due.
 */
#include "base/timer/timer.h"

#include "base/check.h"

namespace base {

namespace internal {

TimerBase::TimerBase() {
  // Lets a timer be built on one sequence and used on another; the first checked call binds it.
  DETACH_FROM_SEQUENCE(sequence_checker_);
}

TimerBase::~TimerBase() = default;

void TimerBase::SetTaskRunner(scoped_refptr<SequencedTaskRunner> task_runner) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DCHECK(!running_) << "the task runner is set before the timer starts";
  task_runner_ = std::move(task_runner);
}

void TimerBase::Schedule() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Drops the earlier callback, so at most one is live.
  weak_factory_.InvalidateWeakPtrs();
  scoped_refptr<SequencedTaskRunner> runner =
      task_runner_ ? task_runner_ : SequencedTaskRunner::GetCurrentDefault();
  CHECK(runner);
  running_ = true;
  runner->PostDelayedTask(
      posted_from_,
      BindOnce(&TimerBase::OnScheduledTaskInvoked, weak_factory_.GetWeakPtr()),
      delay_);
}

void TimerBase::Cancel() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  running_ = false;
  weak_factory_.InvalidateWeakPtrs();
}

}  // namespace internal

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
  Cancel();
  user_task_.Reset();
}

void OneShotTimer::Reset() {
  // Restarts the full delay: 5 s started at 0 and reset at 3 s fires at 8 s. After Stop or firing
  // there is no task, so nothing happens.
  if (user_task_)
    Schedule();
}

void OneShotTimer::FireNow() {
  if (running_)
    OnScheduledTaskInvoked();
}

void OneShotTimer::OnScheduledTaskInvoked() {
  // Comes first so that the task may start the timer again, and so that after FireNow the pending
  // callback cannot run it twice.
  Cancel();
  // The task may destroy the timer: nothing touches `this` after it.
  OnceClosure task = std::move(user_task_);
  std::move(task).Run();
}

RepeatingTimer::RepeatingTimer() = default;

RepeatingTimer::~RepeatingTimer() {
  Cancel();
}

void RepeatingTimer::Start(const Location& posted_from,
                           TimeDelta delay,
                           RepeatingClosure task) {
  posted_from_ = posted_from;
  delay_ = delay;
  user_task_ = std::move(task);
  Schedule();
}

void RepeatingTimer::Stop() {
  // Keeps the task, so a later Reset starts the timer again.
  Cancel();
}

void RepeatingTimer::Reset() {
  if (user_task_)
    Schedule();
}

void RepeatingTimer::OnScheduledTaskInvoked() {
  // The next run first, so the task may stop or restart the timer; a copy
  // of the task, so it may destroy it.
  Schedule();
  RepeatingClosure task = user_task_;
  task.Run();
}

}  // namespace base
