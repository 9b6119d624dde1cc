#include "base/timer/timer.h"

#include <memory>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/task/single_thread_task_executor.h"
#include "gtest/gtest.h"

namespace base {
namespace {

class OneShotTimerTest : public testing::Test {
 protected:
  // Runs the loop for `delay` of real time.
  void RunFor(TimeDelta delay) {
    RunLoop loop;
    executor_.task_runner()->PostDelayedTask(FROM_HERE, loop.QuitClosure(),
                                             delay);
    loop.Run();
  }

  SingleThreadTaskExecutor executor_{MessagePumpType::IO};
};

TEST_F(OneShotTimerTest, FiresOnceAfterTheDelay) {
  OneShotTimer timer;
  int fired = 0;
  TimeTicks start = TimeTicks::Now();
  TimeTicks fired_at;
  timer.Start(FROM_HERE, Milliseconds(20), BindOnce([&] {
                ++fired;
                fired_at = TimeTicks::Now();
              }));
  EXPECT_TRUE(timer.IsRunning());
  RunFor(Milliseconds(60));
  EXPECT_EQ(1, fired);
  EXPECT_GE(fired_at - start, Milliseconds(20));
  EXPECT_FALSE(timer.IsRunning());
}

TEST_F(OneShotTimerTest, RestartReplacesAndStopCancels) {
  OneShotTimer timer;
  std::vector<int> fired;
  timer.Start(FROM_HERE, Milliseconds(10),
              BindOnce([&] { fired.push_back(1); }));
  TimeTicks restart = TimeTicks::Now();
  TimeTicks fired_at;
  timer.Start(FROM_HERE, Milliseconds(30), BindOnce([&] {
                fired.push_back(2);
                fired_at = TimeTicks::Now();
              }));
  RunFor(Milliseconds(60));
  EXPECT_EQ(std::vector<int>{2}, fired);
  EXPECT_GE(fired_at - restart, Milliseconds(30));

  timer.Start(FROM_HERE, Milliseconds(10),
              BindOnce([&] { fired.push_back(3); }));
  timer.Stop();
  EXPECT_FALSE(timer.IsRunning());
  RunFor(Milliseconds(30));
  EXPECT_EQ(std::vector<int>{2}, fired);
}

TEST_F(OneShotTimerTest, DestroyedFromItsOwnTaskOrBeforeFiring) {
  auto timer = std::make_unique<OneShotTimer>();
  bool fired = false;
  timer->Start(FROM_HERE, Milliseconds(5), BindOnce([&] {
                 timer.reset();
                 fired = true;
               }));
  RunFor(Milliseconds(30));
  EXPECT_TRUE(fired);
  EXPECT_FALSE(timer);

  fired = false;
  auto other = std::make_unique<OneShotTimer>();
  other->Start(FROM_HERE, Milliseconds(5), BindOnce([&] { fired = true; }));
  other.reset();
  RunFor(Milliseconds(30));
  EXPECT_FALSE(fired);
}

}  // namespace
}  // namespace base
