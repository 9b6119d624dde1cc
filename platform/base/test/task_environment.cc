/*
 * Builds a main-thread executor and a started thread pool for tests and, with mock time, puts a
 * hand-moved clock behind the process's time functions. Fast-forwarding alternates two steps: run
 * what is due now on the main thread and the pool, then move the clock to the main queue's next
 * due time. The clock is built before the executor and destroyed after it, because tasks can read
 * the time for as long as they exist.
 */
#include "base/test/task_environment.h"

#include <atomic>
#include <thread>

#include "base/check.h"
#include "base/run_loop.h"
#include "base/task/task_queue.h"
#include "base/task/thread_pool/thread_pool_instance.h"
#include "base/time/time_override.h"

namespace base::test {

// The clock behind Time::Now() and TimeTicks::Now() while a mock-time
// environment lives. Read on any thread, moved on the main thread.
class TaskEnvironment::MockClock {
 public:
  MockClock()
      : start_time_(subtle::TimeNowIgnoringOverride()),
        start_ticks_(subtle::TimeTicksNowIgnoringOverride()),
        offset_us_(0) {
    // The order matters: TimeNow and TicksNow dereference current_ without a null check, so the
    // instance must be published before the overrides send callers to them.
    DCHECK(!current_.load()) << "one mock-time environment at a time";
    current_.store(this);
    overrides_ = std::make_unique<subtle::ScopedTimeClockOverrides>(
        &MockClock::TimeNow, &MockClock::TicksNow);
  }
  MockClock(const MockClock&) = delete;
  MockClock& operator=(const MockClock&) = delete;
  ~MockClock() {
    // Reverse of the constructor: callers go back to the real clocks before current_ becomes null.
    overrides_.reset();
    current_.store(nullptr);
  }

  TimeTicks NowTicks() const { return start_ticks_ + Offset(); }
  Time NowTime() const { return start_time_ + Offset(); }

  // The clock never moves backwards.
  void AdvanceTo(TimeTicks target) {
    // A target at or before the present reading is ignored: with the offset at 40 ms, a target of
    // start plus 30 ms changes nothing. The load and store are separate steps, which is enough
    // because one thread moves the clock.
    const TimeDelta offset = target - start_ticks_;
    if (offset > Offset())
      offset_us_.store(offset.InMicroseconds());
  }

 private:
  TimeDelta Offset() const {
    return Microseconds(offset_us_.load(std::memory_order_acquire));
  }

  static Time TimeNow() { return current_.load()->NowTime(); }
  static TimeTicks TicksNow() { return current_.load()->NowTicks(); }

  static std::atomic<MockClock*> current_;

  const Time start_time_;
  const TimeTicks start_ticks_;
  std::atomic<int64_t> offset_us_;
  std::unique_ptr<subtle::ScopedTimeClockOverrides> overrides_;
};

std::atomic<TaskEnvironment::MockClock*> TaskEnvironment::MockClock::current_{
    nullptr};

TaskEnvironment::TaskEnvironment(Traits traits)
    : mock_clock_(traits.time_source == TimeSource::MOCK_TIME
                      ? std::make_unique<MockClock>()
                      : nullptr),
      executor_(std::make_unique<SingleThreadTaskExecutor>(
          traits.main_thread_type == MainThreadType::IO
              ? MessagePumpType::IO
              : MessagePumpType::DEFAULT)) {
  if (mock_clock_)
    SingleThreadTaskExecutor::CurrentQueue()->SetVirtualTime(true);
  ThreadPoolInstance::Create("TaskEnvironment");
  ThreadPoolInstance::Get()->StartWithDefaultParams();
}

TaskEnvironment::~TaskEnvironment() {
  // The pool goes first, while the main-thread queue its tasks may post to still exists.
  ThreadPoolInstance::Set(nullptr);
  executor_.reset();
  // Last: the tasks destroyed with the executor may still read the clock.
  mock_clock_.reset();
}

void TaskEnvironment::RunUntilIdle() {
  ThreadPoolInstance* pool = ThreadPoolInstance::Get();
  for (;;) {
    RunLoop().RunUntilIdle();
    // The main queue is drained again on each round while the pool is busy, so a pool task that
    // waits for a main-thread task can finish.
    if (pool && pool->NumIncompleteTasksForTesting() > 0) {
      std::this_thread::yield();
      continue;
    }
    // The pool is idle; whatever it posted here is queued by now.
    if (!SingleThreadTaskExecutor::CurrentQueue()->HasReadyTask())
      return;
  }
}

void TaskEnvironment::FastForwardBy(TimeDelta delta) {
  CHECK(mock_clock_) << "FastForwardBy needs TimeSource::MOCK_TIME";
  DCHECK(!delta.is_negative());
  FastForwardTo(mock_clock_->NowTicks() + delta, /*stop_at_target=*/true);
}

void TaskEnvironment::FastForwardUntilNoTasksRemain() {
  CHECK(mock_clock_)
      << "FastForwardUntilNoTasksRemain needs TimeSource::MOCK_TIME";
  // No due time exceeds Max(), so the loop ends only on an empty queue. The clock then stays at
  // the last task's due time instead of jumping to Max().
  FastForwardTo(TimeTicks::Max(), /*stop_at_target=*/false);
}

void TaskEnvironment::FastForwardTo(TimeTicks target, bool stop_at_target) {
  internal::TaskQueue* queue = SingleThreadTaskExecutor::CurrentQueue();
  for (;;) {
    RunUntilIdle();
    const TimeDelta next = queue->NextTaskDelay();
    if (next.is_max())
      break;
    // With tasks due at 10 and 30 ms and a target of 20 ms, the first round moves to 10 ms and the
    // next finds 30 ms past the target. The loop ends there, and the final step moves the clock to
    // 20 ms.
    const TimeTicks due = mock_clock_->NowTicks() + next;
    if (due > target)
      break;
    mock_clock_->AdvanceTo(due);
  }
  if (stop_at_target) {
    mock_clock_->AdvanceTo(target);
    RunUntilIdle();
  }
}

void TaskEnvironment::AdvanceClock(TimeDelta delta) {
  CHECK(mock_clock_) << "AdvanceClock needs TimeSource::MOCK_TIME";
  DCHECK(!delta.is_negative());
  mock_clock_->AdvanceTo(mock_clock_->NowTicks() + delta);
}

TimeDelta TaskEnvironment::NextMainThreadPendingTaskDelay() const {
  return SingleThreadTaskExecutor::CurrentQueue()->NextTaskDelay();
}

size_t TaskEnvironment::GetPendingMainThreadTaskCount() const {
  return SingleThreadTaskExecutor::CurrentQueue()->PendingTaskCount();
}

TimeTicks TaskEnvironment::NowTicks() const {
  return mock_clock_ ? mock_clock_->NowTicks() : TimeTicks::Now();
}

}  // namespace base::test
