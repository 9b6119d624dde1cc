#ifndef BASE_THREADING_PLATFORM_THREAD_H_
#define BASE_THREADING_PLATFORM_THREAD_H_

#include <cstddef>
#include <string>

#include "base/time/time.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sys/types.h>
#endif

namespace base {

// The operating system's id of a thread: what debuggers and logs show.
#if defined(_WIN32)
using PlatformThreadId = DWORD;
#else
using PlatformThreadId = pid_t;
#endif
inline constexpr PlatformThreadId kInvalidThreadId = 0;

// The operating system's handle of a joinable thread. On Windows it is the
// thread's HANDLE, opened with full access, so it may be given to calls such
// as CancelSynchronousIo.
class PlatformThreadHandle {
 public:
#if defined(_WIN32)
  using Handle = HANDLE;
#else
  using Handle = pthread_t;
#endif

  constexpr PlatformThreadHandle() = default;
  explicit constexpr PlatformThreadHandle(Handle handle) : handle_(handle) {}

  bool is_equal(const PlatformThreadHandle& other) const {
    return handle_ == other.handle_;
  }
  bool is_null() const {
    return !handle_;
  }
  Handle platform_handle() const {
    return handle_;
  }

 private:
  Handle handle_{};
};

// How the scheduler should treat a thread. Only kDefault is used here; the
// others are accepted and leave the thread as it is.
enum class ThreadType {
  kBackground,
  kUtility,
  kResourceEfficient,
  kDefault,
  kCompositing,
  kDisplayCritical,
  kRealtimeAudio,
};

// Raw operating-system threads. Every thread made here is joinable and must
// be joined exactly once.
class PlatformThread {
 public:
  // Runs on the new thread. The delegate must outlive the thread.
  class Delegate {
   public:
    virtual void ThreadMain() = 0;

   protected:
    virtual ~Delegate() = default;
  };

  PlatformThread() = delete;
  PlatformThread(const PlatformThread&) = delete;
  PlatformThread& operator=(const PlatformThread&) = delete;

  // Starts a thread that runs `delegate->ThreadMain()`. A `stack_size` of 0
  // takes the system's default. On failure returns false and leaves
  // `*thread_handle` null.
  static bool Create(size_t stack_size,
                     Delegate* delegate,
                     PlatformThreadHandle* thread_handle);
  static bool CreateWithType(size_t stack_size,
                             Delegate* delegate,
                             PlatformThreadHandle* thread_handle,
                             ThreadType thread_type);

  // Waits for the thread to end and releases its handle.
  static void Join(PlatformThreadHandle thread_handle);

  // Names the calling thread, for GetName and for debuggers. POSIX systems
  // keep only the first 15 bytes in the operating system's copy.
  static void SetName(const std::string& name);
  // The name given to the calling thread by SetName; empty if none.
  static const std::string& GetName();

  static PlatformThreadId CurrentId();

  // Sleeps at least `duration`; a zero or negative duration yields.
  static void Sleep(TimeDelta duration);
  static void YieldCurrentThread();
};

}  // namespace base

#endif  // BASE_THREADING_PLATFORM_THREAD_H_
