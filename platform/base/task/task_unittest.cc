/*
 * Exercises task queues, run loops and the thread pool, mostly with real threads and real time.
 * Most tests queue work, run a loop or shut the owner down, then check the order in which tasks
 * ran or how many tracked values were destroyed. Where timing between threads matters, atomic
 * flags or a fake pump hold one side until the other has reached the wanted state. Tests that
 * create the pool by hand also shut it down and clear the global instance before they end.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/functional/bind.h"
#include "base/memory/weak_ptr.h"
#include "base/run_loop.h"
#include "base/task/single_thread_task_executor.h"
#include "base/task/single_thread_task_runner.h"
#include "base/task/task_queue.h"
#include "base/task/thread_pool.h"
#include "base/task/thread_pool/thread_pool_instance.h"
#include "base/test/task_environment.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Counts how many instances were destroyed, to see where results end up.
class Tracked {
 public:
  explicit Tracked(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
  // Moving takes the counter away from the source, so a value that is moved through several
  // callbacks is counted once, when its last holder is destroyed.
  Tracked(Tracked&& other)
      : destroyed_(std::exchange(other.destroyed_, nullptr)) {}
  Tracked& operator=(Tracked&& other) {
    destroyed_ = std::exchange(other.destroyed_, nullptr);
    return *this;
  }
  ~Tracked() {
    if (destroyed_)
      destroyed_->fetch_add(1);
  }

 private:
  std::atomic<int>* destroyed_;
};

// Target for bound tasks: values shows which calls got through, and Invalidate cuts off the weakly
// bound ones while the object itself stays alive.
class Receiver {
 public:
  void Record(int value) { values.push_back(value); }
  // Records -1 so that a reply which does reach the receiver leaves a trace.
  void Take(Tracked) { values.push_back(-1); }
  void Invalidate() { weak_factory_.InvalidateWeakPtrs(); }
  WeakPtr<Receiver> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

  std::vector<int> values;

 private:
  // Declared last so that it is destroyed first: weak pointers turn null before values goes away.
  WeakPtrFactory<Receiver> weak_factory_{this};
};

TEST(TaskExecutorTest, RunsTasksInOrderWithDelayedOnesByDueTime) {
  SingleThreadTaskExecutor executor(MessagePumpType::IO);
  scoped_refptr<SingleThreadTaskRunner> runner =
      SingleThreadTaskRunner::GetCurrentDefault();
  ASSERT_EQ(executor.task_runner(), runner);
  EXPECT_TRUE(runner->BelongsToCurrentThread());

  std::vector<int> order;
  RunLoop loop;
  auto record = [&order](int v) { order.push_back(v); };
  // Posted in the order 4, 3, 1, 2. The immediate tasks run first in posting order, then the one
  // due at 20 ms, then the one due at 40 ms; the quit at 60 ms comes after them all.
  runner->PostDelayedTask(FROM_HERE, BindOnce(record, 4), Milliseconds(40));
  runner->PostDelayedTask(FROM_HERE, BindOnce(record, 3), Milliseconds(20));
  runner->PostTask(FROM_HERE, BindOnce(record, 1));
  runner->PostTask(FROM_HERE, BindOnce(record, 2));
  runner->PostDelayedTask(FROM_HERE, loop.QuitClosure(), Milliseconds(60));
  TimeTicks start = TimeTicks::Now();
  loop.Run();
  EXPECT_GE(TimeTicks::Now() - start, Milliseconds(60));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), order);
}

TEST(TaskExecutorTest, WeakReceiverInvalidatedBeforeTaskRuns) {
  SingleThreadTaskExecutor executor;
  Receiver receiver;
  executor.task_runner()->PostTask(
      FROM_HERE, BindOnce(&Receiver::Record, receiver.GetWeakPtr(), 1));
  // Unretained skips the weak check, so this call still arrives and records 2.
  executor.task_runner()->PostTask(
      FROM_HERE, BindOnce(&Receiver::Record, Unretained(&receiver), 2));
  // Invalidated after posting but before running: the weak pointer is checked when the task runs,
  // so the first task does nothing.
  receiver.Invalidate();
  RunLoop().RunUntilIdle();
  EXPECT_EQ(std::vector<int>{2}, receiver.values);
}

TEST(TaskExecutorTest, DestructionDropsQueuedTasksAndRefusesPosts) {
  std::atomic<int> destroyed = 0;
  scoped_refptr<SingleThreadTaskRunner> runner;
  {
    SingleThreadTaskExecutor executor;
    runner = executor.task_runner();
    // One task is ready and one is due in 100 seconds. Neither runs, as no loop is started; the
    // executor's destructor destroys both, which gives the count of 2.
    runner->PostTask(FROM_HERE, BindOnce([](Tracked) {}, Tracked(&destroyed)));
    runner->PostDelayedTask(
        FROM_HERE, BindOnce([](Tracked) {}, Tracked(&destroyed)), Seconds(100));
  }
  EXPECT_EQ(2, destroyed.load());
  EXPECT_FALSE(SingleThreadTaskRunner::HasCurrentDefault());
  // The runner still reaches its queue, which has shut down and refuses the post. The refused task
  // is destroyed with the call, raising the count from 2 to 3.
  EXPECT_FALSE(runner->PostTask(FROM_HERE,
                                BindOnce([](Tracked) {}, Tracked(&destroyed))));
  EXPECT_EQ(3, destroyed.load());
}

// A pump that counts its wakes; WaitForWork blocks until the next one.
class CountingPump : public internal::TaskQueue::Pump {
 public:
  // The timeout is ignored, so a lost wake hangs the test instead of passing by luck. woken_ stays
  // set until a wait consumes it, so a Wake that arrives just before the wait is not lost.
  void WaitForWork(TimeDelta timeout) override {
    std::unique_lock<std::mutex> hold(lock_);
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(hold, [this] { return woken_; });
    woken_ = false;
    waiting_ = false;
  }
  void Wake() override {
    std::lock_guard<std::mutex> hold(lock_);
    ++wakes_;
    woken_ = true;
    changed_.notify_all();
  }
  // The queue sets its own waiting flag before it calls WaitForWork, so once this returns, a post
  // is sure to find the owning thread waiting and to wake the pump.
  void WaitUntilWaiting() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return waiting_; });
  }
  int wakes() {
    std::lock_guard<std::mutex> hold(lock_);
    return wakes_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool waiting_ = false;
  bool woken_ = false;
  int wakes_ = 0;
};

// A post needs to wake the pump only while the owning thread waits in it;
// otherwise the thread finds the task before it waits.
TEST(TaskQueueTest, PostsWakeThePumpOnlyWhileItsThreadWaits) {
  auto queue = MakeRefCounted<internal::TaskQueue>();
  CountingPump pump;
  queue->SetPump(&pump);
  std::vector<int> ran;
  queue->Post(FROM_HERE,
              BindOnce([](std::vector<int>* r) { r->push_back(1); }, &ran),
              TimeDelta());
  // Joined at once, so task 2 is queued after task 1 and before anything is taken. The owning
  // thread is not in the pump, so neither post wakes it.
  std::thread([&] {
    queue->Post(FROM_HERE,
                BindOnce([](std::vector<int>* r) { r->push_back(2); }, &ran),
                TimeDelta());
  }).join();
  EXPECT_EQ(0, pump.wakes());
  for (int i = 0; i < 2; ++i) {
    OnceClosure task = queue->Take(/*wait=*/true);
    ASSERT_TRUE(task);
    std::move(task).Run();
  }
  EXPECT_EQ((std::vector<int>{1, 2}), ran);

  std::thread poster([&] {
    pump.WaitUntilWaiting();
    queue->Post(FROM_HERE,
                BindOnce([](std::vector<int>* r) { r->push_back(3); }, &ran),
                TimeDelta());
  });
  // The queue is empty, so this enters the pump, which is what the poster waits for. Its single
  // post makes the single wake.
  OnceClosure task = queue->Take(/*wait=*/true);
  poster.join();
  ASSERT_TRUE(task);
  std::move(task).Run();
  EXPECT_EQ(3, ran.back());
  EXPECT_EQ(1, pump.wakes());

  // A post that does not wake leaves the thread waiting; the task runs first
  // once a later post wakes it.
  std::thread quiet_then_loud([&] {
    pump.WaitUntilWaiting();
    queue->Post(FROM_HERE,
                BindOnce([](std::vector<int>* r) { r->push_back(4); }, &ran),
                TimeDelta(), /*wake=*/false);
    // Still 1: the quiet post queued its task without touching the pump.
    EXPECT_EQ(1, pump.wakes());
    queue->Post(FROM_HERE,
                BindOnce([](std::vector<int>* r) { r->push_back(5); }, &ran),
                TimeDelta());
  });
  // The first Take sleeps until 5 is posted, then returns 4 because it was queued earlier. The
  // second finds 5 without waiting, so the two posts cost one wake and the total becomes 2.
  for (int i = 0; i < 2; ++i) {
    OnceClosure next = queue->Take(/*wait=*/true);
    ASSERT_TRUE(next);
    std::move(next).Run();
  }
  quiet_then_loud.join();
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), ran);
  EXPECT_EQ(2, pump.wakes());
  // Ends all use of the pump before it is destroyed: pump is declared after queue, so it goes
  // first.
  queue->Shutdown();
}

TEST(RunLoopTest, QuitClosureFromAnotherThread) {
  SingleThreadTaskExecutor executor(MessagePumpType::IO);
  RunLoop loop;
  RepeatingClosure quit = loop.QuitClosure();
  std::thread other([quit] {
    // Gives the loop time to go to sleep, so that the quit has to wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    quit.Run();
  });
  loop.Run();  // Returns only because the other thread quit it.
  other.join();
  EXPECT_FALSE(loop.running());
}

// Bursts of posts from another thread, each answered before the next, so
// that wakes are both coalesced and needed again right after the pump took
// one. A lost wake leaves the loop asleep until the backstop quits it.
TEST(RunLoopTest, PostsFromAnotherThreadNeverLoseAWake) {
  SingleThreadTaskExecutor executor(MessagePumpType::IO);
  scoped_refptr<SingleThreadTaskRunner> runner = executor.task_runner();
  constexpr int kRounds = 300;
  constexpr int kBurst = 3;
  std::atomic<int> ran = 0;
  RunLoop loop;
  runner->PostDelayedTask(FROM_HERE, loop.QuitClosure(), Seconds(10));
  std::thread other([&] {
    for (int round = 1; round <= kRounds; ++round) {
      for (int i = 0; i < kBurst; ++i)
        runner->PostTask(FROM_HERE, BindOnce([&ran] { ran.fetch_add(1); }));
      // Holds back the next burst until this one has run: after round 2, ran must have reached 6.
      // The loop may then fall asleep, and the next burst needs a fresh wake.
      while (ran.load() < round * kBurst)
        std::this_thread::yield();
    }
    runner->PostTask(FROM_HERE, loop.QuitClosure());
  });
  TimeTicks start = TimeTicks::Now();
  loop.Run();
  TimeDelta took = TimeTicks::Now() - start;
  // Reached when the backstop ended the loop early. The other thread still spins until its burst
  // has run, so joining it without running those tasks would hang.
  if (ran.load() < kRounds * kBurst) {
    // Let the other thread finish before it outlives the runner's loop.
    while (ran.load() < kRounds * kBurst)
      RunLoop().RunUntilIdle();
  }
  other.join();
  EXPECT_EQ(kRounds * kBurst, ran.load());
  // Tells the other thread's quit from the backstop, which would take about 10 seconds.
  EXPECT_LT(took, Seconds(5));
}

TEST(RunLoopTest, QuitBeforeRunReturnsAtOnceAndStaleQuitIsHarmless) {
  SingleThreadTaskExecutor executor;
  RepeatingClosure stale;
  {
    RunLoop loop;
    // The quit must be remembered: no task is queued that could end the loop later.
    loop.Quit();
    loop.Run();
    stale = loop.QuitClosure();
  }
  // The loop is gone; its quit closure posts a task that does nothing.
  stale.Run();
  // Runs what the stale closure posted, which must not touch the destroyed loop.
  RunLoop().RunUntilIdle();
}

TEST(RunLoopTest, NestedLoops) {
  SingleThreadTaskExecutor executor;
  std::vector<int> order;
  RunLoop outer;
  executor.task_runner()->PostTask(FROM_HERE, BindOnce([&] {
                                     RunLoop inner;
                                     executor.task_runner()->PostTask(
                                         FROM_HERE, BindOnce([&] {
                                           order.push_back(1);
                                           inner.Quit();
                                         }));
                                     // Runs the queue from inside a task of the outer loop. The
                                     // inner task records 1 and quits only the inner loop; control
                                     // then returns here to record 2 and quit the outer one.
                                     inner.Run();
                                     order.push_back(2);
                                     outer.Quit();
                                   }));
  outer.Run();
  EXPECT_EQ((std::vector<int>{1, 2}), order);
}

TEST(ThreadPoolTest, ReplyRunsOnCallerSequenceWithResult) {
  test::TaskEnvironment env(test::TaskEnvironment::MainThreadType::IO);
  const std::thread::id main_thread = std::this_thread::get_id();
  std::thread::id task_thread;
  std::optional<int> result;
  RunLoop loop;
  ASSERT_TRUE(ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {MayBlock(), TaskPriority::USER_VISIBLE},
      BindOnce(
          [](std::thread::id* where) {
            *where = std::this_thread::get_id();
            return 7;
          },
          &task_thread),
      BindOnce(
          [](std::optional<int>* out, std::thread::id main, RepeatingClosure q,
             int value) {
            EXPECT_EQ(main, std::this_thread::get_id());
            *out = value;
            // Quits last, so the result is stored before the loop returns and the test reads it.
            q.Run();
          },
          &result, main_thread, loop.QuitClosure())));
  loop.Run();
  EXPECT_EQ(7, result);
  // task_thread is written on the pool before the reply is posted and read after the reply has
  // run, so it needs no lock.
  EXPECT_NE(main_thread, task_thread);
}

TEST(ThreadPoolTest, DroppedReplyDestroysTheResult) {
  std::atomic<int> destroyed = 0;
  test::TaskEnvironment env;
  Receiver receiver;
  ASSERT_TRUE(ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {MayBlock()},
      BindOnce([](std::atomic<int>* d) { return Tracked(d); }, &destroyed),
      BindOnce(&Receiver::Take, receiver.GetWeakPtr())));
  // The reply belongs to this thread, which runs no tasks until RunUntilIdle below, so the
  // receiver is cut off in time even if the pool task has already finished.
  receiver.Invalidate();
  env.RunUntilIdle();
  // The reply ran but its receiver was gone; the result is destroyed
  // with the reply's state. (Moved-from shells do not count.)
  EXPECT_EQ(1, destroyed.load());
  EXPECT_TRUE(receiver.values.empty());
}

TEST(ThreadPoolTest, CallerGoneBeforeReply) {
  std::atomic<int> destroyed = 0;
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  ThreadPoolInstance::Create("Test");
  ThreadPoolInstance::Get()->Start(ThreadPoolInstance::InitParams(1));
  {
    // Provides the current default runner that the reply is to return to.
    SingleThreadTaskExecutor executor;
    ASSERT_TRUE(ThreadPool::PostTaskAndReplyWithResult(
        FROM_HERE, {MayBlock()},
        BindOnce(
            [](std::atomic<int>* d, std::atomic<bool>* s,
               std::atomic<bool>* go) {
              s->store(true);
              while (!go->load())
                std::this_thread::yield();
              return Tracked(d);
            },
            &destroyed, &started, &release),
        BindOnce([](Tracked) { ADD_FAILURE() << "reply ran"; })));
    // Leaves the block only once the task is running, so the executor goes away while the task is
    // between its start and its result.
    while (!started.load())
      std::this_thread::yield();
  }
  // The caller's executor is gone: the reply cannot be posted and its
  // result must be destroyed rather than leaked.
  release = true;
  // Waits for the running task, so the counter is final when it is read.
  ThreadPoolInstance::Get()->Shutdown();
  EXPECT_EQ(1, destroyed.load());
  ThreadPoolInstance::Set(nullptr);
}

TEST(ThreadPoolTest, ShutdownSkipsUnstartedTasksAndRefusesNewOnes) {
  std::atomic<int> destroyed = 0;
  std::atomic<int> ran = 0;
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  ThreadPoolInstance::Create("Test");
  ThreadPoolInstance::Get()->Start(ThreadPoolInstance::InitParams(1));
  ThreadPool::PostTask(
      FROM_HERE,
      BindOnce(
          [](std::atomic<bool>* s, std::atomic<bool>* go, std::atomic<int>* r) {
            s->store(true);
            // Keeps the pool busy, so that the second task is still queued when Shutdown begins.
            while (!go->load())
              std::this_thread::yield();
            r->fetch_add(1);
          },
          &started, &release, &ran));
  ThreadPool::PostTask(
      FROM_HERE, BindOnce([](Tracked, std::atomic<int>* r) { r->fetch_add(1); },
                          Tracked(&destroyed), &ran));
  while (!started.load())
    std::this_thread::yield();
  // Shutdown blocks this thread until the first task ends, so another thread must release it. The
  // 20 ms let Shutdown begin first; released earlier, the first task could end and the second one
  // start.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
  });
  ThreadPoolInstance::Get()->Shutdown();  // Waits for the running task.
  releaser.join();
  EXPECT_EQ(1, ran.load());
  // The second task was destroyed unrun, together with the value bound to it.
  EXPECT_EQ(1, destroyed.load());
  // Refused by a pool that has shut down; the last check expects the same refusal when no pool is
  // set.
  EXPECT_FALSE(ThreadPool::PostTask(FROM_HERE, BindOnce([] {})));
  ThreadPoolInstance::Set(nullptr);
  EXPECT_FALSE(ThreadPool::PostTask(FROM_HERE, BindOnce([] {})));
}

}  // namespace
}  // namespace base
