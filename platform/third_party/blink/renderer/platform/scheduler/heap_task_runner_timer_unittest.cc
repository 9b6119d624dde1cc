/*
 * Tests heap timers and weakly bound callbacks against the two events that must silence them: the
 * collection of their owner and the shutdown of the task runners. Time is mocked, so a timer fires
 * only when a test moves the clock, and fire times can be compared exactly. The owner notes each
 * firing and each bound call in vectors that the tests read afterwards.
 */
#include <vector>

#include "base/test/task_environment.h"
#include "gtest/gtest.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"
#include "third_party/blink/renderer/platform/scheduler/task_type_runners.h"
#include "third_party/blink/renderer/platform/timer.h"
#include "third_party/blink/renderer/platform/wtf/functional.h"

namespace blink {
namespace {

using base::Milliseconds;

class Ticker : public GarbageCollected<Ticker> {
 public:
  explicit Ticker(scoped_refptr<base::SingleThreadTaskRunner> runner)
      : timer(std::move(runner), this, &Ticker::OnTimer) {}

  void OnTimer(TimerBase*) { fired_at.push_back(base::TimeTicks::Now()); }
  void Note(int value) { notes.push_back(value); }

  // The timer is a part of its owner and calls back into it, so the two share one lifetime unless
  // a test wraps a timer separately.
  HeapTaskRunnerTimer<Ticker> timer;
  std::vector<base::TimeTicks> fired_at;
  std::vector<int> notes;
};

class HeapTaskRunnerTimerTest : public testing::Test {
 protected:
  ~HeapTaskRunnerTimerTest() override {
    // The cells of the heap go first, while the environment and the runners that their timers use
    // still exist; members are destroyed only after this body.
    ThreadHeap::Current().DestroyAllForTesting();
  }

  // Declared before runners_, so it is destroyed after them. Get() also needs the default task
  // runner that this environment provides.
  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  TaskTypeRunners runners_;
};

TEST_F(HeapTaskRunnerTimerTest, OneShotRepeatingAndMoved) {
  Persistent<Ticker> ticker =
      MakeGarbageCollected<Ticker>(runners_.Get(TaskType::kMiscPlatformAPI));
  base::TimeTicks start = base::TimeTicks::Now();

  ticker->timer.StartOneShot(Milliseconds(1500), FROM_HERE);
  EXPECT_TRUE(ticker->timer.IsActive());
  env_.FastForwardBy(Milliseconds(1000));
  // Starting again moves the fire time.
  ticker->timer.StartOneShot(Milliseconds(1500), FROM_HERE);
  EXPECT_EQ(ticker->timer.NextFireInterval(), Milliseconds(1500));
  // The restart at 1000 ms moved the due time from 1500 to 2500 ms; this stops at 2499, one
  // millisecond short, so a firing from the first start would show.
  env_.FastForwardBy(Milliseconds(1499));
  EXPECT_TRUE(ticker->fired_at.empty());
  env_.FastForwardBy(Milliseconds(1));
  ASSERT_EQ(ticker->fired_at.size(), 1u);
  EXPECT_EQ(ticker->fired_at[0] - start, Milliseconds(2500));
  EXPECT_FALSE(ticker->timer.IsActive());

  ticker->fired_at.clear();
  ticker->timer.Start(Milliseconds(33), Milliseconds(200), FROM_HERE);
  // The first delay is 33 ms and the interval 200 ms, so the timer fires at 33, 233, 433 and 633
  // ms: four times, the last exactly at the end of this step.
  env_.FastForwardBy(Milliseconds(633));
  ASSERT_EQ(ticker->fired_at.size(), 4u);
  EXPECT_EQ(ticker->fired_at[1] - ticker->fired_at[0], Milliseconds(200));
  EXPECT_TRUE(ticker->timer.IsActive());
  ticker->timer.Stop();
  EXPECT_FALSE(ticker->timer.IsActive());
  env_.FastForwardBy(Milliseconds(1000));
  EXPECT_EQ(ticker->fired_at.size(), 4u);

  // Every post went to the runner of the timer's task type.
  ASSERT_FALSE(runners_.posts().empty());
  for (const PostedTaskRecord& post : runners_.posts())
    EXPECT_EQ(post.type, TaskType::kMiscPlatformAPI);
}

TEST_F(HeapTaskRunnerTimerTest, SilentOnceTheOwnerIsCollected) {
  // The timer lives apart from its owner, as a wrapped heap object.
  Persistent<DisallowNewWrapper<HeapTaskRunnerTimer<Ticker>>> wrapper;
  // A raw pointer is no root, so the collection below is free to destroy the ticker; only the
  // wrapper is held by a strong handle.
  Ticker* ticker =
      MakeGarbageCollected<Ticker>(runners_.Get(TaskType::kInternalDefault));
  wrapper =
      MakeGarbageCollected<DisallowNewWrapper<HeapTaskRunnerTimer<Ticker>>>(
          runners_.Get(TaskType::kInternalDefault), ticker, &Ticker::OnTimer);
  wrapper->Value().StartRepeating(Milliseconds(200), FROM_HERE);
  // Two repeating timers now target the same ticker, one inside it and one outside. The first is
  // destroyed with it, while the second survives and must notice that its owner is gone.
  ticker->timer.StartRepeating(Milliseconds(200), FROM_HERE);
  base::OnceClosure note =
      WTF::BindOnce(&Ticker::Note, WrapWeakPersistent(ticker), 7);

  ThreadHeap::Current().CollectGarbage();  // the ticker is unreached
  // Long enough for five intervals of 200 ms.
  env_.FastForwardBy(Milliseconds(1000));
  // The weak handle bound as receiver was cleared by the collection, so running the closure must
  // not call Note().
  std::move(note).Run();
  // Losing the owner silences the callback but does not stop the timer itself.
  EXPECT_TRUE(wrapper->Value().IsActive());
  // Nothing fired into the collected ticker; ASan reports it otherwise.
}

TEST_F(HeapTaskRunnerTimerTest, SilentOnceTheRunnersShutDown) {
  Persistent<Ticker> ticker = MakeGarbageCollected<Ticker>(
      runners_.Get(TaskType::kInternalUserInteraction));
  ticker->timer.StartRepeating(Milliseconds(100), FROM_HERE);
  runners_.Get(TaskType::kInternalUserInteraction)
      ->PostTask(FROM_HERE, WTF::BindOnce(&Ticker::Note,
                                          WrapWeakPersistent(ticker.Get()), 1));
  env_.FastForwardBy(Milliseconds(250));
  // Firings at 100 and 200 ms fit into the 250 ms; the next would be due at 300 ms, after the
  // shutdown.
  EXPECT_EQ(ticker->fired_at.size(), 2u);
  EXPECT_EQ(ticker->notes, std::vector<int>{1});

  runners_.Shutdown();  // the frame detached
  // The post must report failure, and FAIL() would end the test if the task ran all the same.
  EXPECT_FALSE(runners_.Get(TaskType::kInternalUserInteraction)
                   ->PostTask(FROM_HERE, base::BindOnce([] { FAIL(); })));
  env_.FastForwardBy(Milliseconds(1000));
  EXPECT_EQ(ticker->fired_at.size(), 2u);
}

TEST_F(HeapTaskRunnerTimerTest, WeakBindingRunsWhileTheObjectLives) {
  Persistent<Ticker> ticker =
      MakeGarbageCollected<Ticker>(runners_.Get(TaskType::kInternalDefault));
  base::OnceClosure note =
      WTF::BindOnce(&Ticker::Note, WrapWeakPersistent(ticker.Get()), 3);
  // The counterpart of the collected case: a strong root keeps the ticker, so the weak receiver
  // survives this collection and the call gets through.
  ThreadHeap::Current().CollectGarbage();
  std::move(note).Run();
  EXPECT_EQ(ticker->notes, std::vector<int>{3});
}

}  // namespace
}  // namespace blink
