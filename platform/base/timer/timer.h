#ifndef BASE_TIMER_TIMER_H_
#define BASE_TIMER_TIMER_H_

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/location.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/task/sequenced_task_runner.h"
#include "base/time/time.h"

namespace base {

// Runs a task once after a delay, on the sequence that started it. Starting
// again replaces the pending run; stopping or destroying the timer cancels
// it. The timer may be destroyed from inside its own task.
class OneShotTimer {
 public:
  OneShotTimer();
  OneShotTimer(const OneShotTimer&) = delete;
  OneShotTimer& operator=(const OneShotTimer&) = delete;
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

  bool IsRunning() const { return running_; }
  TimeDelta GetCurrentDelay() const { return delay_; }

  // The sequence to run on, for callers that start the timer elsewhere.
  void SetTaskRunner(scoped_refptr<SequencedTaskRunner> task_runner);

 private:
  void Schedule();
  void OnScheduledTaskInvoked();

  Location posted_from_;
  TimeDelta delay_;
  OnceClosure user_task_;
  scoped_refptr<SequencedTaskRunner> task_runner_;
  bool running_ = false;
  WeakPtrFactory<OneShotTimer> weak_factory_{this};
};

}  // namespace base

#endif  // BASE_TIMER_TIMER_H_
