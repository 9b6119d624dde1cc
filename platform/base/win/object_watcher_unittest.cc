/*
 * Follows ObjectWatcher from start to notice, both on a thread with an I/O pump and where it must
 * fall back to a system wait thread. RecordingDelegate stores the circumstances of each notice and
 * then runs a hook with which a test quits its loop, restarts the watch or destroys the watcher.
 * Notices reach the delegate only while the test's thread runs its loop, so a test can signal,
 * stop the watch and only then run the loop to show that nothing arrives. Delayed quits keep a
 * lost notice from hanging a test.
 */
#include "base/win/object_watcher.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/message_loop/message_pump_type.h"
#include "base/run_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/task/single_thread_task_executor.h"
#include "base/threading/platform_thread.h"
#include "base/time/time.h"
#include "gtest/gtest.h"

namespace base::win {
namespace {

// Long enough for the system wait thread to notice a signal and post.
constexpr TimeDelta kLetTheWaitThreadPost = Milliseconds(100);

// Records every notice: which object, on which thread, inside which loop.
class RecordingDelegate : public ObjectWatcher::Delegate {
 public:
  struct Call {
    HANDLE object;
    PlatformThreadId thread;
    bool loop_running;
    bool watcher_watching;
  };

  ~RecordingDelegate() override = default;

  // Records the call before running the hook, so a hook that reads calls().size() counts the
  // current notice too. The hook comes last because it may destroy the watcher that `watcher_`
  // points to. Without a loop or watcher set, the matching flag is recorded as false.
  void OnObjectSignaled(HANDLE object) override {
    calls_.push_back({object, PlatformThread::CurrentId(),
                      run_loop_ && run_loop_->running(),
                      watcher_ && watcher_->IsWatching()});
    if (on_signaled_)
      on_signaled_();
  }

  void set_run_loop(RunLoop* run_loop) { run_loop_ = run_loop; }
  void set_watcher(ObjectWatcher* watcher) { watcher_ = watcher; }
  void set_on_signaled(std::function<void()> on_signaled) {
    on_signaled_ = std::move(on_signaled);
  }
  const std::vector<Call>& calls() const { return calls_; }

 private:
  RunLoop* run_loop_ = nullptr;
  // Not owned. A test that destroys the watcher must clear this before another notice, which would
  // dereference it.
  ObjectWatcher* watcher_ = nullptr;
  std::function<void()> on_signaled_;
  std::vector<Call> calls_;
};

class ObjectWatcherTest : public testing::Test {
 protected:
  // Runs the loop until `run_loop` is quit, or for at most `timeout`.
  void RunFor(RunLoop& run_loop, TimeDelta timeout) {
    // Caps the wait: if no notice comes, the loop still ends and the test fails on its call count.
    executor_.task_runner()->PostDelayedTask(FROM_HERE, run_loop.QuitClosure(),
                                             timeout);
    run_loop.Run();
  }

  // Declared first so that it is in place before any watch starts, which needs a current sequence,
  // and is destroyed after the event and the delegate.
  SingleThreadTaskExecutor executor_{MessagePumpType::IO};
  // Automatic reset lets one satisfied wait use up the signal, so a repeating watch reports it
  // once instead of over and over.
  WaitableEvent event_{WaitableEvent::ResetPolicy::AUTOMATIC};
  RecordingDelegate delegate_;
};

TEST_F(ObjectWatcherTest, NoticeRunsOnTheWatchingSequence) {
  ObjectWatcher watcher;
  RunLoop run_loop;
  delegate_.set_run_loop(&run_loop);
  delegate_.set_watcher(&watcher);
  delegate_.set_on_signaled([&] { run_loop.Quit(); });

  ASSERT_TRUE(watcher.StartWatchingOnce(event_.handle(), &delegate_));
  EXPECT_TRUE(watcher.IsWatching());
  EXPECT_EQ(event_.handle(), watcher.GetWatchedObject());

  // The short sleep makes it likely that the loop is already running when the signal comes from
  // another thread.
  std::thread signaler([&] {
    PlatformThread::Sleep(Milliseconds(20));
    event_.Signal();
  });
  RunFor(run_loop, Seconds(10));
  signaler.join();

  ASSERT_EQ(1u, delegate_.calls().size());
  const RecordingDelegate::Call& call = delegate_.calls()[0];
  EXPECT_EQ(event_.handle(), call.object);
  EXPECT_EQ(PlatformThread::CurrentId(), call.thread);
  // Shows that the notice came from inside Run, not straight from the start call.
  EXPECT_TRUE(call.loop_running);
  // A once-only watch is over by the time the delegate hears of it.
  EXPECT_FALSE(call.watcher_watching);
  EXPECT_FALSE(watcher.IsWatching());
  EXPECT_EQ(nullptr, watcher.GetWatchedObject());
  EXPECT_FALSE(watcher.StopWatching());
}

TEST_F(ObjectWatcherTest, StartFailsWhileWatchingOrWithoutASequence) {
  ObjectWatcher watcher;
  WaitableEvent other;
  ASSERT_TRUE(watcher.StartWatchingOnce(event_.handle(), &delegate_));
  EXPECT_FALSE(watcher.StartWatchingOnce(other.handle(), &delegate_));
  EXPECT_FALSE(watcher.StartWatchingMultipleTimes(other.handle(), &delegate_));
  // The refused starts returned before writing any field, so the first watch is intact.
  EXPECT_EQ(event_.handle(), watcher.GetWatchedObject());
  EXPECT_TRUE(watcher.StopWatching());

  // Starts as true so that the final check passes only if the thread really stored a failure. A
  // bare std::thread has no default task runner, which makes the start fail.
  bool started_elsewhere = true;
  std::thread no_sequence([&] {
    ObjectWatcher orphan;
    started_elsewhere = orphan.StartWatchingOnce(other.handle(), &delegate_);
  });
  no_sequence.join();
  EXPECT_FALSE(started_elsewhere);
}

TEST_F(ObjectWatcherTest, StoppedWatcherGivesNoNotice) {
  ObjectWatcher watcher;

  // Stopped before the signal.
  ASSERT_TRUE(watcher.StartWatchingOnce(event_.handle(), &delegate_));
  EXPECT_TRUE(watcher.StopWatching());
  EXPECT_FALSE(watcher.IsWatching());
  EXPECT_FALSE(watcher.StopWatching());
  event_.Signal();
  {
    RunLoop run_loop;
    RunFor(run_loop, kLetTheWaitThreadPost);
  }
  EXPECT_TRUE(delegate_.calls().empty());
  // Nobody took the signal.
  EXPECT_TRUE(event_.IsSignaled());

  // Stopped after the wait thread has posted, before the notice runs.
  for (bool once : {true, false}) {
    SCOPED_TRACE(once);
    ASSERT_TRUE(
        once ? watcher.StartWatchingOnce(event_.handle(), &delegate_)
             : watcher.StartWatchingMultipleTimes(event_.handle(), &delegate_));
    event_.Signal();
    // Sleeping does not run the loop, so a notice posted meanwhile stays in the queue.
    PlatformThread::Sleep(kLetTheWaitThreadPost);
    // Stopping invalidates the weak pointer bound into the callback, so a notice still in the
    // queue does nothing when the loop reaches it.
    EXPECT_TRUE(watcher.StopWatching());
    RunLoop().RunUntilIdle();
    EXPECT_TRUE(delegate_.calls().empty());
  }
}

TEST_F(ObjectWatcherTest, DestroyedWatcherGivesNoNotice) {
  for (bool once : {true, false}) {
    SCOPED_TRACE(once);
    auto watcher = std::make_unique<ObjectWatcher>();
    ASSERT_TRUE(once ? watcher->StartWatchingOnce(event_.handle(), &delegate_)
                     : watcher->StartWatchingMultipleTimes(event_.handle(),
                                                           &delegate_));
    event_.Signal();
    PlatformThread::Sleep(kLetTheWaitThreadPost);
    // The destructor stops the watch, with the same effect on queued notices as an explicit stop.
    watcher.reset();
    RunLoop().RunUntilIdle();
    EXPECT_TRUE(delegate_.calls().empty());
  }
}

TEST_F(ObjectWatcherTest, OnceWatchCanBeRestartedFromTheNotice) {
  ObjectWatcher watcher;
  RunLoop run_loop;
  delegate_.set_watcher(&watcher);
  bool restarted = true;
  // The first and second notices each restart the watch and signal again; the third quits. One
  // initial signal thus gives three calls. Restarting works because a once-only watch ends before
  // its delegate is called; otherwise the start would be refused as already watching.
  delegate_.set_on_signaled([&] {
    if (delegate_.calls().size() == 3) {
      run_loop.Quit();
      return;
    }
    restarted &= watcher.StartWatchingOnce(event_.handle(), &delegate_);
    event_.Signal();
  });

  ASSERT_TRUE(watcher.StartWatchingOnce(event_.handle(), &delegate_));
  event_.Signal();
  RunFor(run_loop, Seconds(10));

  EXPECT_TRUE(restarted);
  ASSERT_EQ(3u, delegate_.calls().size());
  for (const RecordingDelegate::Call& call : delegate_.calls()) {
    EXPECT_EQ(event_.handle(), call.object);
    EXPECT_FALSE(call.watcher_watching);
  }
  EXPECT_FALSE(watcher.IsWatching());
}

TEST_F(ObjectWatcherTest, MultipleTimesWatchReportsEverySignal) {
  auto watcher = std::make_unique<ObjectWatcher>();
  RunLoop run_loop;
  delegate_.set_watcher(watcher.get());
  delegate_.set_on_signaled([&] {
    if (delegate_.calls().size() < 3) {
      event_.Signal();
      return;
    }
    // The delegate may destroy the watcher from inside the notice.
    watcher.reset();
    delegate_.set_watcher(nullptr);
    // Any notice that still arrived would show up before this quit.
    executor_.task_runner()->PostDelayedTask(FROM_HERE, run_loop.QuitClosure(),
                                             kLetTheWaitThreadPost);
    // A fourth signal, sent after the watcher is gone, so the count of three below also shows that
    // a destroyed watcher stays silent.
    event_.Signal();
  });

  ASSERT_TRUE(watcher->StartWatchingMultipleTimes(event_.handle(), &delegate_));
  event_.Signal();
  RunFor(run_loop, Seconds(10));

  ASSERT_EQ(3u, delegate_.calls().size());
  for (const RecordingDelegate::Call& call : delegate_.calls()) {
    EXPECT_EQ(event_.handle(), call.object);
    // Unlike a once-only watch, a repeating one is still active during its notice.
    EXPECT_TRUE(call.watcher_watching);
  }
  EXPECT_EQ(nullptr, watcher);
}

}  // namespace
}  // namespace base::win

namespace base::win {
namespace {

// Without an I/O pump, and on one whose wait slots are all taken, the
// watcher waits on a system wait thread; the notice still comes back to the
// watching sequence.
TEST(ObjectWatcherFallbackTest, WithoutTheIoPumpAndWhenItsSlotsAreFull) {
  for (MessagePumpType type : {MessagePumpType::DEFAULT, MessagePumpType::IO}) {
    SingleThreadTaskExecutor executor(type);
    // Declared before the watchers, so the watchers are destroyed first: a handle must stay open
    // while it is watched.
    std::vector<std::unique_ptr<WaitableEvent>> filler_events;
    std::vector<std::unique_ptr<ObjectWatcher>> filler_watchers;
    RecordingDelegate filler_delegate;
    if (type == MessagePumpType::IO) {
      // Uses up every slot of the pump, so the watcher under test gets none and has to register a
      // system wait.
      for (size_t i = 0; i < MessagePumpForIO::kMaxWatches; ++i) {
        filler_events.push_back(std::make_unique<WaitableEvent>());
        filler_watchers.push_back(std::make_unique<ObjectWatcher>());
        ASSERT_TRUE(filler_watchers.back()->StartWatchingOnce(
            filler_events.back()->handle(), &filler_delegate));
      }
    }

    WaitableEvent event;
    ObjectWatcher watcher;
    RecordingDelegate delegate;
    RunLoop run_loop;
    delegate.set_on_signaled([&] { run_loop.Quit(); });
    ASSERT_TRUE(watcher.StartWatchingOnce(event.handle(), &delegate));
    event.Signal();
    executor.task_runner()->PostDelayedTask(FROM_HERE, run_loop.QuitClosure(),
                                            Seconds(10));
    run_loop.Run();
    ASSERT_EQ(1u, delegate.calls().size());
    // The wait thread posts to the task runner captured at the start, which brings the notice back
    // to this thread.
    EXPECT_EQ(PlatformThread::CurrentId(), delegate.calls()[0].thread);
    EXPECT_TRUE(filler_delegate.calls().empty());
  }
}

}  // namespace
}  // namespace base::win
