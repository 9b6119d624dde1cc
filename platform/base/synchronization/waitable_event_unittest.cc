#include "base/synchronization/waitable_event.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "base/threading/platform_thread.h"
#include "base/time/time.h"
#include "gtest/gtest.h"

namespace base {
namespace {

using ResetPolicy = WaitableEvent::ResetPolicy;
using InitialState = WaitableEvent::InitialState;

// Generous, so that a loaded machine does not fail a wait that should end.
constexpr TimeDelta kLongTimeout = Seconds(30);

TEST(WaitableEventTest, ManualResetStaysSignaledUntilReset) {
  WaitableEvent event(ResetPolicy::MANUAL, InitialState::NOT_SIGNALED);
  EXPECT_FALSE(event.IsSignaled());

  event.Signal();
  EXPECT_TRUE(event.IsSignaled());
  EXPECT_TRUE(event.IsSignaled());
  event.Wait();
  EXPECT_TRUE(event.TimedWait(Milliseconds(1)));
  EXPECT_TRUE(event.IsSignaled());

  event.Reset();
  EXPECT_FALSE(event.IsSignaled());
  EXPECT_FALSE(event.TimedWait(TimeDelta()));

  WaitableEvent initially_signaled(ResetPolicy::MANUAL, InitialState::SIGNALED);
  EXPECT_TRUE(initially_signaled.IsSignaled());
  EXPECT_TRUE(initially_signaled.IsSignaled());
}

TEST(WaitableEventTest, AutomaticResetIsConsumedByOneWait) {
  WaitableEvent event(ResetPolicy::AUTOMATIC, InitialState::SIGNALED);
  EXPECT_TRUE(event.IsSignaled());
  EXPECT_FALSE(event.IsSignaled());

  // Signals do not add up.
  event.Signal();
  event.Signal();
  event.Wait();
  EXPECT_FALSE(event.IsSignaled());

  event.Signal();
  EXPECT_TRUE(event.TimedWait(Milliseconds(1)));
  EXPECT_FALSE(event.TimedWait(TimeDelta()));

  event.Signal();
  event.Reset();
  EXPECT_FALSE(event.IsSignaled());
}

TEST(WaitableEventTest, TimedWaitTimesOut) {
  WaitableEvent event;
  for (TimeDelta delta : {TimeDelta(), Milliseconds(-10)}) {
    const TimeTicks start = TimeTicks::Now();
    EXPECT_FALSE(event.TimedWait(delta));
    EXPECT_LT(TimeTicks::Now() - start, Seconds(1));
  }

  const TimeTicks start = TimeTicks::Now();
  EXPECT_FALSE(event.TimedWait(Milliseconds(50)));
  EXPECT_GE(TimeTicks::Now() - start, Milliseconds(50));
}

TEST(WaitableEventTest, SignalFromAnotherThreadEndsTheWait) {
  for (ResetPolicy policy : {ResetPolicy::MANUAL, ResetPolicy::AUTOMATIC}) {
    WaitableEvent event(policy);
    std::thread signaler([&] {
      PlatformThread::Sleep(Milliseconds(20));
      event.Signal();
    });
    const TimeTicks start = TimeTicks::Now();
    EXPECT_TRUE(event.TimedWait(kLongTimeout));
    EXPECT_LT(TimeTicks::Now() - start, kLongTimeout);
    signaler.join();
    EXPECT_EQ(policy == ResetPolicy::MANUAL, event.IsSignaled());

    event.Reset();
    std::thread second_signaler([&] {
      PlatformThread::Sleep(Milliseconds(20));
      event.Signal();
    });
    event.Wait();
    second_signaler.join();
  }
}

TEST(WaitableEventTest, WaitManyReturnsTheLowestSignaledAndResetsOnlyIt) {
  WaitableEvent a(ResetPolicy::AUTOMATIC);
  WaitableEvent b(ResetPolicy::MANUAL);
  WaitableEvent c(ResetPolicy::AUTOMATIC);
  WaitableEvent* events[] = {&a, &b, &c};

  c.Signal();
  EXPECT_EQ(2u, WaitableEvent::WaitMany(events, 3));
  EXPECT_FALSE(c.IsSignaled());

  // A manual event is left signaled.
  b.Signal();
  EXPECT_EQ(1u, WaitableEvent::WaitMany(events, 3));
  EXPECT_EQ(1u, WaitableEvent::WaitMany(events, 3));
  b.Reset();

  a.Signal();
  c.Signal();
  EXPECT_EQ(0u, WaitableEvent::WaitMany(events, 3));
  EXPECT_FALSE(a.IsSignaled());
  EXPECT_TRUE(c.IsSignaled());
}

TEST(WaitableEventTest, WaitManyIsWokenBySignalFromAnotherThread) {
  WaitableEvent a(ResetPolicy::AUTOMATIC);
  WaitableEvent b(ResetPolicy::MANUAL);
  WaitableEvent c(ResetPolicy::AUTOMATIC);
  WaitableEvent* events[] = {&a, &b, &c};

  for (size_t target : {size_t{2}, size_t{1}}) {
    SCOPED_TRACE(target);
    std::thread signaler([&] {
      PlatformThread::Sleep(Milliseconds(20));
      events[target]->Signal();
    });
    EXPECT_EQ(target, WaitableEvent::WaitMany(events, 3));
    signaler.join();
    b.Reset();
  }
  EXPECT_FALSE(c.IsSignaled());

  // The finished waits must have left every event: later signals behave as
  // if nobody had waited.
  a.Signal();
  c.Signal();
  EXPECT_TRUE(a.IsSignaled());
  EXPECT_TRUE(c.IsSignaled());
}

TEST(WaitableEventTest, ManualSignalReleasesEveryWaiter) {
  WaitableEvent event(ResetPolicy::MANUAL);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      event.Wait();
      ++released;
    });
  }
  PlatformThread::Sleep(Milliseconds(20));
  event.Signal();
  for (std::thread& waiter : waiters)
    waiter.join();
  EXPECT_EQ(4, released);
}

// Two threads hand a turn back and forth through two automatic events; a
// lost or doubled wake-up either hangs or breaks the alternation.
TEST(WaitableEventTest, AutomaticEventsPingPong) {
  constexpr int kRounds = 2000;
  WaitableEvent ping(ResetPolicy::AUTOMATIC);
  WaitableEvent pong(ResetPolicy::AUTOMATIC);
  int turn = 0;
  bool out_of_turn = false;
  std::thread other([&] {
    for (int i = 0; i < kRounds; ++i) {
      ping.Wait();
      if (turn != 2 * i + 1)
        out_of_turn = true;
      ++turn;
      pong.Signal();
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    if (turn != 2 * i)
      out_of_turn = true;
    ++turn;
    ping.Signal();
    WaitableEvent* events[] = {&pong};
    ASSERT_EQ(0u, WaitableEvent::WaitMany(events, 1));
  }
  other.join();
  EXPECT_FALSE(out_of_turn);
  EXPECT_EQ(2 * kRounds, turn);
}

// A signal that lands while a timed wait runs out is either taken by that
// wait or left on the event, never dropped. The waiter keeps timing out in
// short waits, so the signals land at every point of a wait; each one must
// be handed back before the next is sent.
TEST(WaitableEventTest, SignalRacingATimeoutIsNotLost) {
#if defined(_WIN32)
  // The operating system keeps the waits; a quick check is enough.
  constexpr int kSignals = 1000;
#else
  constexpr int kSignals = 10000;
#endif
  WaitableEvent event(ResetPolicy::AUTOMATIC);
  WaitableEvent taken(ResetPolicy::AUTOMATIC);
  std::atomic<bool> stop{false};
  std::thread waiter([&] {
    while (!stop) {
      if (event.TimedWait(Microseconds(20)))
        taken.Signal();
    }
  });
  int handed_back = 0;
  while (handed_back < kSignals) {
    event.Signal();
    if (!taken.TimedWait(Seconds(5)))
      break;
    ++handed_back;
  }
  stop = true;
  waiter.join();
  EXPECT_EQ(kSignals, handed_back);
}

// The woken thread may destroy the event while Signal is still returning.
TEST(WaitableEventTest, WaiterMayDestroyTheEventOnceWoken) {
  for (int i = 0; i < 200; ++i) {
    auto event = std::make_unique<WaitableEvent>(ResetPolicy::AUTOMATIC);
    WaitableEvent* raw = event.get();
    std::thread waiter([event = std::move(event)]() mutable {
      event->Wait();
      event.reset();
    });
    raw->Signal();
    waiter.join();
  }
}

}  // namespace
}  // namespace base
