/*
 * Checks OneShotTimer and RepeatingTimer, mostly on a mock clock that moves only when a test
 * fast-forwards it, so firing times can be compared exactly. The tasks record the mock time
 * elapsed since the fixture was built, and the tests step to just before and then onto a deadline
 * to pin it down. Further tests cover stopping and destroying a timer, also from within its own
 * task. The last two stand outside the fixture: one expects the process to die when a timer is
 * stopped on a foreign thread, the other waits on the real clock.
 */
#include "base/timer/timer.h"

#include <memory>
#include <thread>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test/task_environment.h"
#include "gtest/gtest.h"

namespace base {
namespace {

using test::TaskEnvironment;

// Both main-thread types: the I/O pump must keep to the mock clock too.
class TimerTest
    : public testing::TestWithParam<TaskEnvironment::MainThreadType> {
 protected:
  // Mock time since the test began.
  TimeDelta Elapsed() const { return env_.NowTicks() - start_; }

  TaskEnvironment env_{TaskEnvironment::TimeSource::MOCK_TIME, GetParam()};
  // Must stay below env_: members are initialised in declaration order, and this reads the clock
  // that env_ provides.
  const TimeTicks start_ = env_.NowTicks();
};

TEST_P(TimerTest, OneShotFiresOnceAtItsDelayAndRestartMovesIt) {
  OneShotTimer timer;
  std::vector<TimeDelta> fired;
  auto record = [&] { fired.push_back(Elapsed()); };
  timer.Start(FROM_HERE, Milliseconds(100), BindOnce(record));
  EXPECT_TRUE(timer.IsRunning());
  EXPECT_EQ(timer.GetCurrentDelay(), Milliseconds(100));

  env_.FastForwardBy(Milliseconds(60));
  EXPECT_TRUE(fired.empty());
  // Restarted before it fired: due 100 ms from now, not at the old time.
  timer.Start(FROM_HERE, Milliseconds(100), BindOnce(record));
  // The restart came at 60 ms, so the run is due at 160. This step ends at 159, past the first
  // deadline of 100, which shows that the replaced run is gone.
  env_.FastForwardBy(Milliseconds(99));
  EXPECT_TRUE(fired.empty());
  env_.FastForwardBy(Milliseconds(1));
  EXPECT_EQ(fired, std::vector<TimeDelta>{Milliseconds(160)});
  EXPECT_FALSE(timer.IsRunning());

  // Reset starts the delay again for the same task; Stop cancels.
  timer.Start(FROM_HERE, Milliseconds(50), BindOnce(record));
  env_.FastForwardBy(Milliseconds(40));
  timer.Reset();
  // Started at 160 and reset at 200, the run moves from 210 to 250. Stopping at 249 passes the old
  // deadline without a second entry.
  env_.FastForwardBy(Milliseconds(49));
  EXPECT_EQ(fired.size(), 1u);
  env_.FastForwardBy(Milliseconds(1));
  EXPECT_EQ(fired.back(), Milliseconds(250));
  timer.Start(FROM_HERE, Milliseconds(10), BindOnce(record));
  timer.Stop();
  EXPECT_FALSE(timer.IsRunning());
  // Would carry out a run that Stop had failed to cancel; the count staying at 2 shows there was
  // none.
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(fired.size(), 2u);
}

TEST_P(TimerTest, RepeatingRunsEveryDelayUntilItsTaskStopsIt) {
  RepeatingTimer timer;
  std::vector<TimeDelta> fired;
  timer.Start(FROM_HERE, Milliseconds(200), BindRepeating([&] {
                fired.push_back(Elapsed());
                if (fired.size() == 4)
                  timer.Stop();
              }));
  // Covers the runs at 200, 400 and 600; the fourth is due at 800.
  env_.FastForwardBy(Milliseconds(650));
  EXPECT_EQ(fired, (std::vector<TimeDelta>{Milliseconds(200), Milliseconds(400),
                                           Milliseconds(600)}));
  EXPECT_TRUE(timer.IsRunning());
  // Ends at 5650 ms, room for 28 runs, but the task stops its timer in the fourth.
  env_.FastForwardBy(Seconds(5));
  EXPECT_EQ(fired.size(), 4u);
  EXPECT_FALSE(timer.IsRunning());
  // Stop kept the task: Reset starts it again.
  timer.Reset();
  EXPECT_TRUE(timer.IsRunning());
  env_.FastForwardBy(Milliseconds(200));
  EXPECT_EQ(fired.back(), Milliseconds(650 + 5000 + 200));
}

TEST_P(TimerTest, DestroyedFromItsOwnTaskOrBeforeFiring) {
  auto one_shot = std::make_unique<OneShotTimer>();
  auto repeating = std::make_unique<RepeatingTimer>();
  int one_shot_runs = 0;
  int repeating_runs = 0;
  // The counter is raised through the closure's captures after the timer is gone, so this also
  // checks that a running task outlives its timer.
  one_shot->Start(FROM_HERE, Milliseconds(5), BindOnce([&] {
                    one_shot.reset();
                    ++one_shot_runs;
                  }));
  repeating->Start(FROM_HERE, Milliseconds(5), BindRepeating([&] {
                     repeating.reset();
                     ++repeating_runs;
                   }));
  // Comes to an end only because the repeating task destroys its timer and so posts no further
  // run.
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(one_shot_runs, 1);
  EXPECT_EQ(repeating_runs, 1);
  EXPECT_FALSE(one_shot);
  EXPECT_FALSE(repeating);

  bool fired = false;
  auto other = std::make_unique<OneShotTimer>();
  other->Start(FROM_HERE, Milliseconds(5), BindOnce([&] { fired = true; }));
  other.reset();
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_FALSE(fired);
}

INSTANTIATE_TEST_SUITE_P(
    MainThreadTypes,
    TimerTest,
    testing::Values(TaskEnvironment::MainThreadType::DEFAULT,
                    TaskEnvironment::MainThreadType::IO));

// A timer belongs to the sequence that started it.
TEST(TimerDeathTest, StoppedOnAnotherThreadFailsItsCheck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TaskEnvironment env(TaskEnvironment::TimeSource::MOCK_TIME);
  OneShotTimer timer;
  timer.Start(FROM_HERE, Seconds(1), BindOnce([] {}));
  // The join keeps the thread object from being destroyed while joinable, which would end the
  // process without the expected message.
  EXPECT_DEATH(std::thread([&] { timer.Stop(); }).join(),
               "used off the sequence");
}

// Real time stays the default: a timer's task runs on its own once its
// delay has passed on the real clock.
TEST(TimerRealTimeTest, FiresAfterTheRealDelay) {
  TaskEnvironment env;
  OneShotTimer timer;
  RunLoop loop;
  // Read before Start, so the measured span includes the whole delay. Only a lower bound is
  // checked, as a busy machine may run the task late.
  const TimeTicks start = TimeTicks::Now();
  TimeTicks fired_at;
  timer.Start(FROM_HERE, Milliseconds(5), BindOnce([&] {
                fired_at = TimeTicks::Now();
                loop.Quit();
              }));
  loop.Run();
  EXPECT_GE(fired_at - start, Milliseconds(5));
}

}  // namespace
}  // namespace base
