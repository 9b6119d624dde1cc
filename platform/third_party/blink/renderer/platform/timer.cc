/*
 * Runs timers as delayed tasks bound to weak pointers. Start and each repeat go through Post,
 * which revokes the earlier task before posting a new one, so at most one posted task can still
 * fire. A null next_fire_time_ marks the timer as inactive.
 */
#include "third_party/blink/renderer/platform/timer.h"

#include "base/check.h"
#include "base/functional/bind.h"

namespace blink {

TimerBase::TimerBase(scoped_refptr<base::SingleThreadTaskRunner> task_runner)
    : task_runner_(std::move(task_runner)) {
  DCHECK(task_runner_);
}

TimerBase::~TimerBase() = default;

void TimerBase::Start(base::TimeDelta next_fire_interval,
                      base::TimeDelta repeat_interval,
                      const base::Location& caller) {
  location_ = caller;
  repeat_interval_ = repeat_interval;
  Post(next_fire_interval);
}

void TimerBase::Stop() {
  next_fire_time_ = base::TimeTicks();
  repeat_interval_ = base::TimeDelta();
  weak_ptr_factory_.InvalidateWeakPtrs();
}

base::TimeDelta TimerBase::NextFireInterval() const {
  if (!IsActive())
    return base::TimeDelta();
  // An overdue timer gives a negative difference, reported as zero.
  base::TimeDelta left = next_fire_time_ - base::TimeTicks::Now();
  return left.is_negative() ? base::TimeDelta() : left;
}

void TimerBase::Post(base::TimeDelta delay) {
  if (delay.is_negative())
    delay = base::TimeDelta();
  weak_ptr_factory_.InvalidateWeakPtrs();
  next_fire_time_ = base::TimeTicks::Now() + delay;
  task_runner_->PostDelayedTask(
      location_,
      base::BindOnce(&TimerBase::RunInternal, weak_ptr_factory_.GetWeakPtr()),
      delay);
}

void TimerBase::RunInternal() {
  // Reposting comes before Fired so that a Stop or Start made there has the last word. The delay
  // counts from this run: with a 100 ms repeat, a run at 103 ms aims for 203 ms.
  if (repeat_interval_.is_positive())
    Post(repeat_interval_);
  else
    next_fire_time_ = base::TimeTicks();
  // The owner may stop, restart or destroy the timer from here.
  Fired();
}

}  // namespace blink
