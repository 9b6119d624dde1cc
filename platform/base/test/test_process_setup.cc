/*
 * On Windows, turns off system error dialogs and installs a filter for unhandled exceptions; on
 * other systems it does nothing.
 */
#include "base/test/test_process_setup.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdio>
#endif

namespace base::test {
namespace {

#if defined(_WIN32)
LONG WINAPI EndOnUnhandledException(EXCEPTION_POINTERS* info) {
  std::fprintf(stderr, "unhandled exception 0x%08lx\n",
               info->ExceptionRecord->ExceptionCode);
  std::fflush(stderr);
  // This value ends the process without passing the exception on to the system's error reporting.
  return EXCEPTION_EXECUTE_HANDLER;
}
#endif

}  // namespace

void SetUpTestProcess() {
#if defined(_WIN32)
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  ::SetUnhandledExceptionFilter(&EndOnUnhandledException);
#endif
}

}  // namespace base::test
