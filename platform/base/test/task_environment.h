#ifndef BASE_TEST_TASK_ENVIRONMENT_H_
#define BASE_TEST_TASK_ENVIRONMENT_H_

#include <cstddef>
#include <memory>

#include "base/memory/scoped_refptr.h"
#include "base/task/single_thread_task_executor.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"

namespace base::test {

// A main-thread task executor plus a started process thread pool, for
// tests. Destroying it shuts the pool down and joins it first.
//
// With TimeSource::MOCK_TIME, Time::Now() and TimeTicks::Now() read a mock
// clock on every thread, and the main thread's delayed tasks and timers
// wait for that clock: it moves only through FastForwardBy,
// FastForwardUntilNoTasksRemain and AdvanceClock, never by itself, so a
// delayed task never runs early and no test waits for real time. Waiting in
// RunLoop::Run() does not move it either (a test that runs real I/O with
// mock-time timeouts sees its I/O first and moves the clock when it means
// to). The mock clock starts at the real readings of both clocks, and the
// two move together. Thread-pool delays still take real time. One
// mock-time environment at a time.
//
//   TaskEnvironment env(TaskEnvironment::TimeSource::MOCK_TIME,
//                       TaskEnvironment::MainThreadType::IO);
//
// Traits come in any order; the defaults are system time and a default
// main thread.
class TaskEnvironment {
 public:
  enum class MainThreadType { DEFAULT, IO };
  enum class TimeSource { DEFAULT, SYSTEM_TIME, MOCK_TIME };

  TaskEnvironment() : TaskEnvironment(Traits()) {}
  template <typename... Args>
  explicit TaskEnvironment(Args... args)
      : TaskEnvironment(Traits::Of(args...)) {}
  TaskEnvironment(const TaskEnvironment&) = delete;
  TaskEnvironment& operator=(const TaskEnvironment&) = delete;
  ~TaskEnvironment();

  // Runs main-thread tasks and waits for pool tasks until neither has work
  // left that is due now.
  void RunUntilIdle();

  // Mock time only. Runs the main thread's tasks as the clock moves
  // forward by `delta`: each delayed task runs with the clock at its due
  // time, in order of due time and then of posting, including the tasks
  // they post that fall due within `delta`. The clock ends at exactly the
  // start plus `delta`.
  void FastForwardBy(TimeDelta delta);
  // Mock time only. Moves the clock from one due task to the next until
  // the main thread has none left. Never returns while a repeating timer
  // runs.
  void FastForwardUntilNoTasksRemain();
  // Mock time only. Moves the clock without running anything; tasks that
  // fall due run at the next RunUntilIdle or FastForwardBy.
  void AdvanceClock(TimeDelta delta);

  // Zero when a main-thread task is due now, Max() when none is queued,
  // otherwise the time until the next one falls due.
  TimeDelta NextMainThreadPendingTaskDelay() const;
  // Immediate and delayed main-thread tasks not yet run.
  size_t GetPendingMainThreadTaskCount() const;
  // The clock's reading, mock or real.
  TimeTicks NowTicks() const;

  scoped_refptr<SingleThreadTaskRunner> GetMainThreadTaskRunner() const {
    return executor_->task_runner();
  }

 private:
  class MockClock;

  struct Traits {
    MainThreadType main_thread_type = MainThreadType::DEFAULT;
    TimeSource time_source = TimeSource::DEFAULT;

    template <typename... Args>
    static Traits Of(Args... args) {
      Traits traits;
      (traits.Set(args), ...);
      return traits;
    }
    void Set(MainThreadType type) { main_thread_type = type; }
    void Set(TimeSource source) { time_source = source; }
  };

  explicit TaskEnvironment(Traits traits);

  // Runs tasks as the clock moves to each due time up to `target`; with
  // `stop_at_target`, the clock then moves to `target` itself.
  void FastForwardTo(TimeTicks target, bool stop_at_target);

  std::unique_ptr<MockClock> mock_clock_;
  std::unique_ptr<SingleThreadTaskExecutor> executor_;
};

}  // namespace base::test

#endif  // BASE_TEST_TASK_ENVIRONMENT_H_
