#include "gmock/gmock.h"
#include "gtest/gtest.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdio>

namespace {

// A crash in a test, a failed check among them, ends the test process at
// once with the exception's code as its exit code: no error dialog on
// Windows, no debugger under Wine. A death test's child ends the same way.
LONG WINAPI EndOnUnhandledException(EXCEPTION_POINTERS* info) {
  std::fprintf(stderr, "unhandled exception 0x%08lx\n",
               info->ExceptionRecord->ExceptionCode);
  std::fflush(stderr);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  ::SetUnhandledExceptionFilter(&EndOnUnhandledException);
#endif
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
