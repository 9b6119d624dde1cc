/*
 * Tests thread creation, joining, naming and sleeping against real operating-system threads. Most
 * tests wrap a lambda in a delegate, start it, join it and only then check what the lambda wrote
 * into the test's locals. That join is what makes plain, unsynchronized locals readable
 * afterwards.
 */
#include "base/threading/platform_thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "base/time/time.h"
#include "gtest/gtest.h"

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace base {
namespace {

// Runs a function on a thread of its own.
class FunctionDelegate : public PlatformThread::Delegate {
 public:
  explicit FunctionDelegate(std::function<void()> function)
      : function_(std::move(function)) {}
  ~FunctionDelegate() override = default;

  void ThreadMain() override { function_(); }

 private:
  std::function<void()> function_;
};

TEST(PlatformThreadTest, JoinWaitsForThreadMainToReturn) {
  std::atomic<bool> finished{false};
  PlatformThreadId id = kInvalidThreadId;
  // One delegate serves both rounds below, which works because each thread is joined before the
  // next starts.
  FunctionDelegate delegate([&] {
    id = PlatformThread::CurrentId();
    // Long enough that a Join that does not wait would see `finished` false.
    PlatformThread::Sleep(Milliseconds(100));
    finished = true;
  });

  // Zero takes the system's default stack size; the other value requests 1 MiB.
  for (size_t stack_size : {size_t{0}, size_t{1024 * 1024}}) {
    SCOPED_TRACE(stack_size);
    finished = false;
    PlatformThreadHandle handle;
    ASSERT_TRUE(PlatformThread::Create(stack_size, &delegate, &handle));
    EXPECT_FALSE(handle.is_null());
    PlatformThread::Join(handle);
    EXPECT_TRUE(finished);
    EXPECT_NE(kInvalidThreadId, id);
    // A differing id shows that ThreadMain ran on a new thread, not inside Create.
    EXPECT_NE(PlatformThread::CurrentId(), id);
  }
}

// The cases fail at different points: a null delegate is refused before any system call, while the
// largest size_t is a stack no system can provide.
TEST(PlatformThreadTest, CreateFailureLeavesHandleNull) {
  FunctionDelegate delegate([] {});
  struct Case {
    const char* name;
    size_t stack_size;
    PlatformThread::Delegate* delegate;
  } cases[] = {
      {"no delegate", 0, nullptr},
      {"impossible stack", std::numeric_limits<size_t>::max(), &delegate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformThreadHandle handle;
    EXPECT_FALSE(PlatformThread::CreateWithType(c.stack_size, c.delegate,
                                                &handle, ThreadType::kDefault));
    EXPECT_TRUE(handle.is_null());
  }
}

TEST(PlatformThreadTest, NameIsPerThread) {
  // Longer than the 15 bytes POSIX systems keep.
  const std::string kName = "kestrel-stdin-reader";
  std::string read_back;
  std::string system_name;
  FunctionDelegate delegate([&] {
    // A new thread starts unnamed and does not inherit its creator's name.
    EXPECT_EQ("", PlatformThread::GetName());
    PlatformThread::SetName(kName);
    read_back = PlatformThread::GetName();
#if !defined(_WIN32)
    char buffer[64] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof(buffer)) == 0)
      system_name = buffer;
#endif
  });
  PlatformThreadHandle handle;
  ASSERT_TRUE(PlatformThread::CreateWithType(0, &delegate, &handle,
                                             ThreadType::kDefault));
  PlatformThread::Join(handle);

  EXPECT_EQ(kName, read_back);
  // The name set on the other thread must not show up on this one.
  EXPECT_NE(kName, PlatformThread::GetName());
#if !defined(_WIN32)
  // The system's copy is cut to "kestrel-stdin-r", while GetName returned all 20 characters.
  EXPECT_EQ(kName.substr(0, 15), system_name);
#endif
}

TEST(PlatformThreadTest, SleepLastsAtLeastTheDuration) {
  const TimeTicks start = TimeTicks::Now();
  PlatformThread::Sleep(Milliseconds(30));
  // Only the lower bound is checked, since a busy machine may wake the thread much later.
  EXPECT_GE(TimeTicks::Now() - start, Milliseconds(30));

  // These only yield.
  PlatformThread::Sleep(TimeDelta());
  PlatformThread::Sleep(Milliseconds(-5));
  PlatformThread::YieldCurrentThread();
}

}  // namespace
}  // namespace base
