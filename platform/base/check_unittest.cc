/*
 * Tests the check macros and the sequence checkers, thread checkers and locks that report misuse
 * through them. Failing checks run as death tests: the statement executes in a child process whose
 * stderr is matched against a regular expression, and the parent goes on with its own state
 * unchanged. The last two tests call the checker classes directly and read their bool results, so
 * a mismatch there ends no process.
 */
#include "base/check.h"

#include <thread>

#include "base/sequence_checker.h"
#include "base/synchronization/lock.h"
#include "base/task/single_thread_task_executor.h"
#include "base/threading/thread_checker.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Debug checks end the process, so their failures are seen from a child:
// gtest forks on Linux and starts the test binary again on Windows.
class DebugCheckDeathTest : public testing::Test {
 protected:
  // With this style the child is a fresh run of the test binary and not a plain fork, which
  // matters because some of the statements start threads. The code ahead of an EXPECT_DEATH
  // therefore runs in the child too.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST(DebugCheckTest, OnInEveryTestBuild) {
  EXPECT_EQ(1, DCHECK_IS_ON());
}

TEST(DebugCheckTest, PassingChecksEvaluateOnceAndBuildNoMessage) {
  int evaluated = 0;
  int streamed = 0;
  auto count = [&](int& n) {
    ++n;
    return true;
  };
  // The message sits in the branch taken only on failure, so `streamed` stays 0 while the
  // condition raises `evaluated`.
  DCHECK(count(evaluated)) << count(streamed);
  CHECK(count(evaluated)) << count(streamed);
  DCHECK_EQ(evaluated, 2);
  EXPECT_EQ(2, evaluated);
  EXPECT_EQ(0, streamed);

  // A check is one statement, also without braces.
  if (evaluated == 2)
    DCHECK(true);
  else
    DCHECK(false);
}

TEST_F(DebugCheckDeathTest, FailedCheckSaysWhatAndWhereThenEnds) {
  const int items = 3;
  EXPECT_DEATH(DCHECK(items == 0) << "left: " << items,
               "check_unittest.cc.*Check failed: items == 0\\. left: 3");
  // The comparison macros put each operand in parentheses before the condition is turned into
  // text, hence "(items) > (5)" in the report.
  EXPECT_DEATH(DCHECK_GT(items, 5), "Check failed: \\(items\\) > \\(5\\)");
  EXPECT_DEATH(CHECK(items < 0), "Check failed: items < 0");
  EXPECT_DEATH(NOTREACHED(), "NOTREACHED");
}

TEST_F(DebugCheckDeathTest, SequenceCheckerUsedFromAnotherThread) {
  // Must exist before the checker is made, so that the checker binds to this executor's sequence
  // and not just to the thread.
  SingleThreadTaskExecutor executor;
  SEQUENCE_CHECKER(checker);
  DCHECK_CALLED_ON_VALID_SEQUENCE(checker);
  EXPECT_DEATH(
      {
        std::thread other([&] { DCHECK_CALLED_ON_VALID_SEQUENCE(checker); });
        other.join();
      },
      "Check failed: .*CalledOnValidSequence.*used off the sequence");
}

TEST_F(DebugCheckDeathTest, ThreadCheckerUsedFromAnotherThread) {
  THREAD_CHECKER(checker);
  EXPECT_DEATH(
      {
        std::thread other([&] { DCHECK_CALLED_ON_VALID_THREAD(checker); });
        other.join();
      },
      "used off the thread");
}

TEST_F(DebugCheckDeathTest, LockOwnership) {
  Lock lock;
  EXPECT_DEATH(lock.AssertAcquired(), "not held by this thread");
  lock.Acquire();
  lock.AssertAcquired();
  // A second Acquire() by the owner is reported instead of waiting forever. Only the child dies;
  // in the parent the lock is still held once.
  EXPECT_DEATH(lock.Acquire(), "acquired twice");
  // It is not enough that the lock is held: the calling thread must be the one that holds it.
  EXPECT_DEATH(
      {
        std::thread other([&] { lock.AssertAcquired(); });
        other.join();
      },
      "not held by this thread");
  lock.Release();
  // Try() has to record the owner just as Acquire() does, or the assertion after it would fail.
  EXPECT_TRUE(lock.Try());
  lock.AssertAcquired();
  lock.Release();
}

TEST(SequenceCheckerTest, BindsToTheRunnerItWasMadeOnOrTheThread) {
  // No task runner: bound to the thread.
  SequenceCheckerImpl thread_bound;
  EXPECT_TRUE(thread_bound.CalledOnValidSequence());

  {
    SingleThreadTaskExecutor executor;
    SequenceCheckerImpl runner_bound;
    EXPECT_TRUE(runner_bound.CalledOnValidSequence());
    // Another sequence on the same thread is another sequence.
    EXPECT_FALSE(thread_bound.CalledOnValidSequence());
    {
      // Becomes the current sequence until its scope ends; then the outer executor is current
      // again and `runner_bound` matches once more.
      SingleThreadTaskExecutor inner;
      EXPECT_FALSE(runner_bound.CalledOnValidSequence());
    }
    EXPECT_TRUE(runner_bound.CalledOnValidSequence());

    // Starts as true so that the expectation fails if the thread never stores a result.
    bool on_other_thread = true;
    std::thread([&] {
      on_other_thread = runner_bound.CalledOnValidSequence();
    }).join();
    EXPECT_FALSE(on_other_thread);
  }
  EXPECT_TRUE(thread_bound.CalledOnValidSequence());
}

TEST(SequenceCheckerTest, DetachRebindsOnTheNextCheckAndMoveCarriesBinding) {
  SequenceCheckerImpl checker;
  // Leaves the checker unbound. The first check on the new thread binds it there and passes, the
  // second passes because the thread is the same, and the check back on this thread then fails.
  checker.DetachFromSequence();
  bool first = false;
  bool second = false;
  std::thread([&] {
    first = checker.CalledOnValidSequence();
    second = checker.CalledOnValidSequence();
  }).join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_FALSE(checker.CalledOnValidSequence());

  SequenceCheckerImpl here;
  SequenceCheckerImpl moved(std::move(here));
  EXPECT_TRUE(moved.CalledOnValidSequence());
  // The source is unbound: it binds wherever it is checked next.
  std::thread([&] { first = here.CalledOnValidSequence(); }).join();
  EXPECT_TRUE(first);

  ThreadCheckerImpl thread_checker;
  EXPECT_TRUE(thread_checker.CalledOnValidThread());
  std::thread([&] { first = thread_checker.CalledOnValidThread(); }).join();
  EXPECT_FALSE(first);
  // Without this the next check would fail like the one before it, since the checker is still
  // bound to this thread.
  thread_checker.DetachFromThread();
  std::thread([&] { first = thread_checker.CalledOnValidThread(); }).join();
  EXPECT_TRUE(first);
  EXPECT_FALSE(thread_checker.CalledOnValidThread());
}

}  // namespace
}  // namespace base
