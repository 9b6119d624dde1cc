#ifndef BASE_TIMER_TIMER_H_
#define BASE_TIMER_TIMER_H_

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/location.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/sequence_checker.h"
#include "base/task/sequenced_task_runner.h"
#include "base/time/time.h"

namespace base {

namespace internal {

// What both timers share: the delay, the sequence to run on and the one
// scheduled run, which stopping, restarting or destroying the timer
// cancels. A timer may be made anywhere; from its first start on, it is
// started, stopped and destroyed on that sequence.
class TimerBase {
 public:
  TimerBase(const TimerBase&) = delete;
  TimerBase& operator=(const TimerBase&) = delete;

  bool IsRunning() const { return running_; }
  TimeDelta GetCurrentDelay() const { return delay_; }

  // The sequence to run on, for callers that start the timer elsewhere.
  void SetTaskRunner(scoped_refptr<SequencedTaskRunner> task_runner);

 protected:
  TimerBase();
  ~TimerBase();

  // Cancels the scheduled run and posts a new one `delay_` from now.
  void Schedule();
  // Cancels the scheduled run.
  void Cancel();
  virtual void OnScheduledTaskInvoked() = 0;

  Location posted_from_;
  TimeDelta delay_;
  bool running_ = false;
  SEQUENCE_CHECKER(sequence_checker_);

 private:
  scoped_refptr<SequencedTaskRunner> task_runner_;
  WeakPtrFactory<TimerBase> weak_factory_{this};
};

}  // namespace internal

// Runs a task once after a delay, on the sequence that started it. Starting
// again replaces the pending run; stopping or destroying the timer cancels
// it. The timer may be destroyed from inside its own task.
class OneShotTimer : public internal::TimerBase {
 public:
  OneShotTimer();
  ~OneShotTimer();

  void Start(const Location& posted_from, TimeDelta delay, OnceClosure task);
  template <typename Receiver>
  void Start(const Location& posted_from,
             TimeDelta delay,
             Receiver* receiver,
             void (Receiver::*method)()) {
    Start(posted_from, delay, BindOnce(method, Unretained(receiver)));
  }

  void Stop();
  // Starts the delay again for the task already given; nothing without one.
  void Reset();
  // Runs the pending task now.
  void FireNow();

 private:
  void OnScheduledTaskInvoked() override;

  OnceClosure user_task_;
};

// Runs a task every `delay`, on the sequence that started it, until
// stopped; each run is scheduled `delay` after the previous one ran. The
// task may stop, restart or destroy the timer.
class RepeatingTimer : public internal::TimerBase {
 public:
  RepeatingTimer();
  ~RepeatingTimer();

  void Start(const Location& posted_from,
             TimeDelta delay,
             RepeatingClosure task);
  template <typename Receiver>
  void Start(const Location& posted_from,
             TimeDelta delay,
             Receiver* receiver,
             void (Receiver::*method)()) {
    Start(posted_from, delay, BindRepeating(method, Unretained(receiver)));
  }

  // Keeps the task, so Reset can start the timer again.
  void Stop();
  // Starts the delay again for the task already given; nothing without one.
  void Reset();

 private:
  void OnScheduledTaskInvoked() override;

  RepeatingClosure user_task_;
};

}  // namespace base

#endif  // BASE_TIMER_TIMER_H_
