#include "base/threading/platform_thread.h"

#include <errno.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "base/check.h"

namespace base {

namespace {

thread_local std::string g_thread_name;

// The kernel keeps at most 15 bytes of a thread's name.
constexpr size_t kMaxSystemNameLength = 15;

struct ThreadParams {
  PlatformThread::Delegate* delegate;
};

void* ThreadFunc(void* param) {
  PlatformThread::Delegate* delegate =
      static_cast<ThreadParams*>(param)->delegate;
  delete static_cast<ThreadParams*>(param);
  delegate->ThreadMain();
  return nullptr;
}

}  // namespace

// static
bool PlatformThread::Create(size_t stack_size,
                            Delegate* delegate,
                            PlatformThreadHandle* thread_handle) {
  return CreateWithType(stack_size, delegate, thread_handle,
                        ThreadType::kDefault);
}

// static
bool PlatformThread::CreateWithType(size_t stack_size,
                                    Delegate* delegate,
                                    PlatformThreadHandle* thread_handle,
                                    ThreadType thread_type) {
  CHECK(thread_handle);
  *thread_handle = PlatformThreadHandle();
  if (!delegate)
    return false;

  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0)
    return false;
  bool ok = stack_size == 0 ||
            pthread_attr_setstacksize(&attributes, stack_size) == 0;
  if (ok) {
    auto* params = new ThreadParams{delegate};
    pthread_t thread;
    ok = pthread_create(&thread, &attributes, &ThreadFunc, params) == 0;
    if (ok)
      *thread_handle = PlatformThreadHandle(thread);
    else
      delete params;
  }
  pthread_attr_destroy(&attributes);
  return ok;
}

// static
void PlatformThread::Join(PlatformThreadHandle thread_handle) {
  CHECK(!thread_handle.is_null());
  CHECK(pthread_join(thread_handle.platform_handle(), nullptr) == 0);
}

// static
void PlatformThread::SetName(const std::string& name) {
  g_thread_name = name;
  // The system copy is cut at a byte count, which may split a UTF-8
  // sequence; it is only for debuggers.
  std::string system_name = name.substr(0, kMaxSystemNameLength);
  pthread_setname_np(pthread_self(), system_name.c_str());
}

// static
const std::string& PlatformThread::GetName() {
  return g_thread_name;
}

// static
PlatformThreadId PlatformThread::CurrentId() {
  // Asked on every lock operation where debug checks are on: one system
  // call per thread, not per question.
  thread_local const PlatformThreadId id =
      static_cast<PlatformThreadId>(syscall(SYS_gettid));
  return id;
}

// static
void PlatformThread::Sleep(TimeDelta duration) {
  if (!duration.is_positive()) {
    sched_yield();
    return;
  }
  const int64_t us = duration.InMicroseconds();
  timespec request;
  request.tv_sec = static_cast<time_t>(us / 1000000);
  request.tv_nsec = static_cast<long>((us % 1000000) * 1000);
  timespec remaining;
  while (nanosleep(&request, &remaining) == -1 && errno == EINTR)
    request = remaining;
}

// static
void PlatformThread::YieldCurrentThread() {
  sched_yield();
}

}  // namespace base
