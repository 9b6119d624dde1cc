/*
 * Starts Windows threads that run a delegate, and names, joins and pauses them. Creation passes
 * the delegate to the new thread in a small heap block; the handle given back stays open until
 * Join waits on it and closes it. A name is kept in thread-local storage for GetName and, where
 * the system supports it, also set as the thread's description.
 */
#include "base/threading/platform_thread.h"

#include <process.h>

#include <limits>
#include <string>

#include "base/check.h"

namespace base {

namespace {

thread_local std::string g_thread_name;

// Has one owner at a time: ThreadFunc frees it once the thread runs, CreateWithType frees it if
// the thread never starts.
struct ThreadParams {
  PlatformThread::Delegate* delegate;
};

unsigned __stdcall ThreadFunc(void* param) {
  PlatformThread::Delegate* delegate =
      static_cast<ThreadParams*>(param)->delegate;
  delete static_cast<ThreadParams*>(param);
  delegate->ThreadMain();
  return 0;
}

// SetThreadDescription came with Windows 10 1607; look it up so that the
// program still starts where it is missing.
using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

SetThreadDescriptionFunction GetSetThreadDescription() {
  // Looked up on the first call only; a null result is cached too.
  static const SetThreadDescriptionFunction function = [] {
    HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    if (!kernel32)
      return SetThreadDescriptionFunction(nullptr);
    FARPROC proc = ::GetProcAddress(kernel32, "SetThreadDescription");
    return reinterpret_cast<SetThreadDescriptionFunction>(
        reinterpret_cast<void*>(proc));
  }();
  return function;
}

// Measures, then converts. With an explicit length no terminator is counted; empty input returns
// early because MultiByteToWideChar rejects a length of 0.
std::wstring Utf8ToWide(const std::string& utf8) {
  if (utf8.empty() || utf8.size() > std::numeric_limits<int>::max())
    return std::wstring();
  const int size = static_cast<int>(utf8.size());
  int wide_size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (wide_size <= 0)
    return std::wstring();
  std::wstring wide(static_cast<size_t>(wide_size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wide_size);
  return wide;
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
  // Cleared before the checks below, so a false return leaves a null handle. A 4 GiB stack size is
  // refused because it would be cast to 0, which means the default size.
  CHECK(thread_handle);
  *thread_handle = PlatformThreadHandle();
  if (!delegate || stack_size > std::numeric_limits<unsigned>::max())
    return false;

  auto* params = new ThreadParams{delegate};
  // Reserve, rather than commit, a requested stack size.
  const unsigned flags = stack_size ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0;
  unsigned thread_id = 0;
  // The CRT's thread start keeps its per-thread state correct; the handle it
  // returns has THREAD_ALL_ACCESS.
  uintptr_t handle =
      ::_beginthreadex(nullptr, static_cast<unsigned>(stack_size), &ThreadFunc,
                       params, flags, &thread_id);
  if (!handle) {
    delete params;
    return false;
  }
  *thread_handle = PlatformThreadHandle(reinterpret_cast<HANDLE>(handle));
  return true;
}

// static
void PlatformThread::Join(PlatformThreadHandle thread_handle) {
  // The handle comes in by value: the caller's copy keeps the closed value and must not be joined
  // again.
  CHECK(!thread_handle.is_null());
  HANDLE handle = thread_handle.platform_handle();
  CHECK(::WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0);
  ::CloseHandle(handle);
}

// static
void PlatformThread::SetName(const std::string& name) {
  g_thread_name = name;
  if (SetThreadDescriptionFunction set_description = GetSetThreadDescription())
    set_description(::GetCurrentThread(), Utf8ToWide(name).c_str());
}

// static
const std::string& PlatformThread::GetName() {
  return g_thread_name;
}

// static
PlatformThreadId PlatformThread::CurrentId() {
  return ::GetCurrentThreadId();
}

// static
void PlatformThread::Sleep(TimeDelta duration) {
  if (!duration.is_positive()) {
    ::Sleep(0);
    return;
  }
  // ::Sleep counts milliseconds in a DWORD, and INFINITE is one of them.
  const TimeTicks end = TimeTicks::Now() + duration;
  // Measures what is left against a fixed end, so an early wake-up or a clamped wait just goes
  // round again.
  for (TimeDelta left = duration; left.is_positive();
       left = end - TimeTicks::Now()) {
    // Rounding up turns 300 us into 1 ms; 0 would make the loop spin.
    int64_t ms = left.InMillisecondsRoundedUp();
    if (ms >= INFINITE)
      ms = INFINITE - 1;
    ::Sleep(static_cast<DWORD>(ms));
  }
}

// static
void PlatformThread::YieldCurrentThread() {
  ::Sleep(0);
}

}  // namespace base
