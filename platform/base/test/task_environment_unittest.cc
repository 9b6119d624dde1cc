/*
 * Tests that mock time runs main-thread tasks in due order, at exact clock readings and without
 * real waiting, and that system time stays the default. The parameterized tests build a mock-time
 * environment for each main-thread type, post work through a recorder that notes the clock reading
 * of each run, move the clock and compare the record. On Windows a further test mixes a real pipe
 * read with a mock deadline, to show that I/O completes while the clock stands still.
 */
#include "base/test/task_environment.h"

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/task/thread_pool.h"
#include "base/time/time_override.h"
#include "base/timer/timer.h"
#include "gtest/gtest.h"

#if defined(_WIN32)
#include <windows.h>

#include "base/win/object_watcher.h"
#include "base/win/scoped_handle.h"
#endif

namespace base::test {
namespace {

using MainThreadType = TaskEnvironment::MainThreadType;
using TimeSource = TaskEnvironment::TimeSource;

// One recorded run, with its time as an offset from the schedule's start. The equality and stream
// operators let EXPECT_EQ compare whole lists and print readable differences.
struct TaskRun {
  std::string name;
  TimeDelta at;
  friend bool operator==(const TaskRun&, const TaskRun&) = default;
  friend std::ostream& operator<<(std::ostream& os, const TaskRun& r) {
    return os << r.name << "@" << r.at;
  }
};

// Posts a schedule of delayed tasks and timers and records when each ran.
class Schedule {
 public:
  // The start is read here, so a schedule must be created before the test moves the clock for its
  // offsets to count from zero.
  explicit Schedule(TaskEnvironment& env) : env_(env), start_(env.NowTicks()) {}

  void Post(std::string name, TimeDelta delay) {
    // Unretained keeps nothing alive: a posted record must not run once the schedule is gone.
    // Tasks still queued when a test ends, such as "posted+500", are dropped without running.
    env_.GetMainThreadTaskRunner()->PostDelayedTask(
        FROM_HERE, BindOnce(&Schedule::Record, Unretained(this), name), delay);
  }
  void Record(std::string name) {
    runs_.push_back({std::move(name), env_.NowTicks() - start_});
  }
  const std::vector<TaskRun>& runs() const { return runs_; }

 private:
  TaskEnvironment& env_;
  const TimeTicks start_;
  std::vector<TaskRun> runs_;
};

// How a test moves the clock over the same 100 ms.
enum class Moves { kOneJump, kSteps, kUntilNoTasksRemain };

// Only the first test reads the Moves parameter. The others move the clock in their own way and
// simply repeat for each value.
class MockTimeTest
    : public testing::TestWithParam<std::tuple<MainThreadType, Moves>> {
 protected:
  TaskEnvironment env_{TimeSource::MOCK_TIME, std::get<0>(GetParam())};
};

// Tasks are posted out of due order, with ties at 10 and 20 ms, to show that due time decides
// first and posting order second. The timer precedes "b" at 20 ms because it was started before
// "b" was posted.
TEST_P(MockTimeTest, TasksRunAtTheirDueTimesInPostOrder) {
  Schedule schedule(env_);
  OneShotTimer timer;
  schedule.Post("c", Milliseconds(30));
  schedule.Post("a1", Milliseconds(10));
  timer.Start(FROM_HERE, Milliseconds(20),
              BindOnce(&Schedule::Record, Unretained(&schedule), "timer"));
  schedule.Post("b", Milliseconds(20));
  schedule.Post("a2", Milliseconds(10));
  // A task that posts more, due within the same stretch and after it.
  env_.GetMainThreadTaskRunner()->PostDelayedTask(
      FROM_HERE, BindOnce([&schedule] {
        schedule.Record("poster");
        // These delays count from the mock reading of 25 ms at which this task runs, so the three
        // fall due at 40, 25 and 525 ms.
        schedule.Post("posted+15", Milliseconds(15));
        schedule.Post("posted+0", TimeDelta());
        schedule.Post("posted+500", Milliseconds(500));
      }),
      Milliseconds(25));
  schedule.Post("now", TimeDelta());

  switch (std::get<1>(GetParam())) {
    case Moves::kOneJump:
      env_.FastForwardBy(Milliseconds(100));
      break;
    case Moves::kSteps:
      // Twenty steps of 5 ms cover the same 100 ms. Each due time within it is a multiple of 5, so
      // tasks fall due exactly at the end of a step and must still run in that step.
      for (int i = 0; i < 20; ++i)
        env_.FastForwardBy(Milliseconds(5));
      break;
    case Moves::kUntilNoTasksRemain:
      env_.FastForwardUntilNoTasksRemain();
      break;
  }

  std::vector<TaskRun> expected = {
      {"now", TimeDelta()},
      {"a1", Milliseconds(10)},
      {"a2", Milliseconds(10)},
      {"timer", Milliseconds(20)},
      {"b", Milliseconds(20)},
      {"poster", Milliseconds(25)},
      {"posted+0", Milliseconds(25)},
      {"c", Milliseconds(30)},
      {"posted+15", Milliseconds(40)},
  };
  if (std::get<1>(GetParam()) == Moves::kUntilNoTasksRemain) {
    // Running until no tasks remain has no 100 ms limit, so it also reaches the task posted at 25
    // ms with a 500 ms delay.
    expected.push_back({"posted+500", Milliseconds(525)});
    EXPECT_EQ(env_.NextMainThreadPendingTaskDelay(), TimeDelta::Max());
  } else {
    // The clock stops exactly at the end of the stretch.
    EXPECT_EQ(env_.NextMainThreadPendingTaskDelay(), Milliseconds(425));
    // "posted+500" alone is left: due at 525 ms with the clock at 100 ms, it is 425 ms away.
    EXPECT_EQ(env_.GetPendingMainThreadTaskCount(), 1u);
  }
  EXPECT_EQ(schedule.runs(), expected);
}

TEST_P(MockTimeTest, NothingRunsEarlyAndAdvanceClockRunsNothing) {
  Schedule schedule(env_);
  schedule.Post("a", Milliseconds(10));
  EXPECT_EQ(env_.NextMainThreadPendingTaskDelay(), Milliseconds(10));
  // One microsecond short of the 10 ms due time, to catch any rounding that would run the task
  // early.
  env_.FastForwardBy(Microseconds(9999));
  env_.RunUntilIdle();
  EXPECT_TRUE(schedule.runs().empty());
  EXPECT_EQ(env_.NextMainThreadPendingTaskDelay(), Microseconds(1));

  // The clock now reads 14.999 ms, which makes the task 4.999 ms overdue. An overdue task reports
  // a delay of zero, not a negative one.
  env_.AdvanceClock(Milliseconds(5));
  EXPECT_TRUE(schedule.runs().empty());
  EXPECT_EQ(env_.NextMainThreadPendingTaskDelay(), TimeDelta());
  env_.RunUntilIdle();
  // It ran late, at the clock's reading then, never before its time.
  EXPECT_EQ(
      schedule.runs(),
      (std::vector<TaskRun>{{"a", Microseconds(9999) + Milliseconds(5)}}));
}

TEST_P(MockTimeTest, WallClockAndTicksMoveTogetherOnEveryThread) {
  const Time time0 = Time::Now();
  const TimeTicks ticks0 = TimeTicks::Now();
  EXPECT_TRUE(subtle::ScopedTimeClockOverrides::overrides_active());
  env_.FastForwardBy(Hours(3));
  env_.AdvanceClock(Milliseconds(7));
  EXPECT_EQ(Time::Now() - time0, Hours(3) + Milliseconds(7));
  EXPECT_EQ(TimeTicks::Now() - ticks0, Hours(3) + Milliseconds(7));
  TimeDelta seen_elsewhere;
  // The join orders the other thread's write before the read below.
  std::thread([&] { seen_elsewhere = TimeTicks::Now() - ticks0; }).join();
  EXPECT_EQ(seen_elsewhere, Hours(3) + Milliseconds(7));
  // The clock stands still between moves.
  EXPECT_EQ(TimeTicks::Now() - ticks0, Hours(3) + Milliseconds(7));
}

TEST_P(MockTimeTest, TenMinutesOfTimersTakeNoRealTime) {
  const TimeTicks real_start = subtle::TimeTicksNowIgnoringOverride();
  RepeatingTimer every_second;
  int seconds = 0;
  // Ticks fall at 1, 2, ... 600 seconds. The last one is due at the same reading as the deadline
  // and still counts, because work due exactly at the target runs.
  every_second.Start(FROM_HERE, Seconds(1), BindRepeating([&] { ++seconds; }));
  OneShotTimer deadline;
  bool timed_out = false;
  deadline.Start(FROM_HERE, Minutes(10), BindOnce([&] { timed_out = true; }));
  env_.FastForwardBy(Minutes(10));
  EXPECT_TRUE(timed_out);
  EXPECT_EQ(seconds, 600);
  // Far less than the ten minutes it stood for (no real waiting at all).
  EXPECT_LT(subtle::TimeTicksNowIgnoringOverride() - real_start, Minutes(1));
}

TEST_P(MockTimeTest, PostsFromThePoolAreRunWhileFastForwarding) {
  Schedule schedule(env_);
  scoped_refptr<SingleThreadTaskRunner> main = env_.GetMainThreadTaskRunner();
  // Fast-forwarding waits for the pool to go idle before it first moves the clock. The pool task
  // therefore posts at reading zero, and its two-second delay ends at 2 s however late the pool
  // thread starts.
  ThreadPool::PostTask(
      FROM_HERE, BindOnce([main, &schedule] {
        main->PostDelayedTask(
            FROM_HERE,
            BindOnce(&Schedule::Record, Unretained(&schedule), "from pool"),
            Seconds(2));
      }));
  env_.FastForwardBy(Seconds(5));
  ASSERT_EQ(schedule.runs().size(), 1u);
  // Posted while the clock stood at its start.
  EXPECT_EQ(schedule.runs()[0], (TaskRun{"from pool", Seconds(2)}));
}

// Two main-thread types times three ways to move give six runs of each test.
INSTANTIATE_TEST_SUITE_P(
    All,
    MockTimeTest,
    testing::Combine(testing::Values(MainThreadType::DEFAULT,
                                     MainThreadType::IO),
                     testing::Values(Moves::kOneJump,
                                     Moves::kSteps,
                                     Moves::kUntilNoTasksRemain)));

TEST(TaskEnvironmentTest, RealTimeIsTheDefaultAndTraitsComeInAnyOrder) {
  {
    // Each environment has its own scope because its overrides last until destruction, and a
    // second mock clock may not exist beside the first.
    TaskEnvironment env;
    EXPECT_FALSE(subtle::ScopedTimeClockOverrides::overrides_active());
  }
  {
    TaskEnvironment env(MainThreadType::IO, TimeSource::MOCK_TIME);
    EXPECT_TRUE(subtle::ScopedTimeClockOverrides::overrides_active());
  }
  EXPECT_FALSE(subtle::ScopedTimeClockOverrides::overrides_active());
  TaskEnvironment env(TimeSource::SYSTEM_TIME);
  const TimeTicks before = subtle::TimeTicksNowIgnoringOverride();
  EXPECT_GE(TimeTicks::Now(), before);
}

#if defined(_WIN32)
// An I/O main thread with mock time: a real overlapped pipe read completes
// while a mock-time deadline waits, and the deadline fires only when the
// test moves the clock.
class PipeReadWatcher : public win::ObjectWatcher::Delegate {
 public:
  explicit PipeReadWatcher(RepeatingClosure on_read) : on_read_(on_read) {}
  void OnObjectSignaled(HANDLE) override { on_read_.Run(); }

 private:
  RepeatingClosure on_read_;
};

// The read is started and watched before anything is written, so its completion has to arrive
// through the running loop. The deadline is then checked on both sides of its due time.
TEST(TaskEnvironmentIoTest, PipeEventsAndMockTimersRunTogether) {
  TaskEnvironment env(TimeSource::MOCK_TIME, MainThreadType::IO);
  const wchar_t kName[] = L"\\\\.\\pipe\\kestrel-task-environment-test";
  win::ScopedHandle server(
      ::CreateNamedPipeW(kName, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1,
                         4096, 4096, 0, nullptr));
  ASSERT_TRUE(server.IsValid());
  win::ScopedHandle client(::CreateFileW(kName, GENERIC_READ | GENERIC_WRITE, 0,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(client.IsValid());

  // A manual-reset event, initially unsignaled: it stays signaled after the watcher's wait, so the
  // completed read can still be queried afterwards.
  win::ScopedHandle read_event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED overlapped = {};
  overlapped.hEvent = read_event.Get();
  // The system fills this buffer and the OVERLAPPED while the read is pending, so both must stay
  // in place until it completes.
  char buffer[16] = {};
  const BOOL done =
      ::ReadFile(server.Get(), buffer, sizeof(buffer), nullptr, &overlapped);
  // With no data in the pipe yet, an overlapped read normally returns FALSE with ERROR_IO_PENDING,
  // which is success here.
  ASSERT_TRUE(done || ::GetLastError() == ERROR_IO_PENDING);

  OneShotTimer deadline;
  bool timed_out = false;
  deadline.Start(FROM_HERE, Seconds(10), BindOnce([&] { timed_out = true; }));

  RunLoop loop;
  const TimeTicks start = env.NowTicks();
  bool read_seen = false;
  PipeReadWatcher delegate(BindRepeating([&] {
    read_seen = true;
    loop.Quit();
  }));
  // Declared after the delegate, so the watcher is destroyed before the object it calls.
  win::ObjectWatcher watcher;
  ASSERT_TRUE(watcher.StartWatchingOnce(read_event.Get(), &delegate));
  std::thread writer([&] {
    DWORD written = 0;
    ::WriteFile(client.Get(), "ping", 4, &written, nullptr);
  });
  // Waits for the pipe, however long it takes; the mock clock stands.
  loop.Run();
  writer.join();
  EXPECT_TRUE(read_seen);
  EXPECT_FALSE(timed_out);
  EXPECT_EQ(env.NowTicks(), start);
  DWORD read = 0;
  // FALSE means do not wait: the event has already signaled, so the result must be available now.
  ASSERT_TRUE(::GetOverlappedResult(server.Get(), &overlapped, &read, FALSE));
  EXPECT_EQ(std::string(buffer, read), "ping");

  // 9,999 ms leaves the 10-second deadline 1 ms away, and the next step lands exactly on it.
  env.FastForwardBy(Milliseconds(9999));
  EXPECT_FALSE(timed_out);
  env.FastForwardBy(Milliseconds(1));
  EXPECT_TRUE(timed_out);
}
#endif  // defined(_WIN32)

}  // namespace
}  // namespace base::test
