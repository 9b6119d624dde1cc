/*
 * Checks two Windows-specific promises of PlatformThread: the handle from Create has enough access
 * to cancel the thread's blocking I/O, and SetName reaches the system's thread description. Each
 * test runs a delegate on a real thread, joins it, then inspects what the delegate stored in its
 * own fields.
 */
#include <windows.h>

#include <string>

#include "base/threading/platform_thread.h"
#include "base/time/time.h"
#include "base/win/scoped_handle.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Blocks in a synchronous read on `pipe` and keeps what it returned.
class BlockingReader : public PlatformThread::Delegate {
 public:
  explicit BlockingReader(HANDLE pipe) : pipe_(pipe) {}
  ~BlockingReader() override = default;

  void ThreadMain() override {
    char buffer[16];
    DWORD read = 0;
    // Blocks while the pipe is empty and its write end is open.
    succeeded_ = ::ReadFile(pipe_, buffer, sizeof(buffer), &read, nullptr);
    // Read straight after ReadFile, before another call can replace the thread's last error.
    error_ = ::GetLastError();
    bytes_read_ = read;
    done_ = true;
  }

  bool succeeded() const { return succeeded_; }
  DWORD error() const { return error_; }
  DWORD bytes_read() const { return bytes_read_; }
  bool done() const { return done_; }

 private:
  // The fields below are plain, not atomic: the test reads them only after Join, which orders them
  // after the thread's writes.
  const HANDLE pipe_;
  bool succeeded_ = false;
  DWORD error_ = ERROR_SUCCESS;
  DWORD bytes_read_ = 0;
  bool done_ = false;
};

TEST(PlatformThreadWinTest, CancelSynchronousIoStopsABlockedRead) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
  win::ScopedHandle reader_pipe(read_end);
  // Must stay open during the read; closing the write end would end ReadFile with a broken-pipe
  // error instead of a cancellation.
  win::ScopedHandle writer_pipe(write_end);

  BlockingReader reader(reader_pipe.Get());
  PlatformThreadHandle handle;
  ASSERT_TRUE(PlatformThread::Create(0, &reader, &handle));

  // Until the thread is inside ReadFile there is nothing to cancel, and the
  // call fails with ERROR_NOT_FOUND.
  bool cancelled = false;
  const TimeTicks give_up = TimeTicks::Now() + Seconds(10);
  // Retries about every 5 ms for up to 10 s, since the new thread may not have reached its read
  // yet.
  while (!cancelled && TimeTicks::Now() < give_up) {
    cancelled = ::CancelSynchronousIo(handle.platform_handle());
    if (!cancelled) {
      EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_FOUND), ::GetLastError());
      PlatformThread::Sleep(Milliseconds(5));
    }
  }
  if (!cancelled) {
    // Unblock the reader so that the thread can be joined.
    DWORD written = 0;
    ::WriteFile(writer_pipe.Get(), "x", 1, &written, nullptr);
  }
  // Also keeps `reader`, a local of this test, alive until the thread is done with it.
  PlatformThread::Join(handle);

  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(reader.done());
  EXPECT_FALSE(reader.succeeded());
  EXPECT_EQ(static_cast<DWORD>(ERROR_OPERATION_ABORTED), reader.error());
  EXPECT_EQ(0u, reader.bytes_read());
}

TEST(PlatformThreadWinTest, SetNameSetsTheThreadDescription) {
  using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  auto get_description = reinterpret_cast<GetThreadDescriptionFunction>(
      reinterpret_cast<void*>(::GetProcAddress(
          ::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (!get_description)
    GTEST_SKIP() << "GetThreadDescription is not available";

  class Namer : public PlatformThread::Delegate {
   public:
    explicit Namer(GetThreadDescriptionFunction get) : get_(get) {}
    void ThreadMain() override {
      // Called on the new thread because SetName names its caller. The bytes C3 A9 are UTF-8 for
      // U+00E9, so the check also covers the conversion to UTF-16.
      PlatformThread::SetName("io-thread \xC3\xA9");
      PWSTR description = nullptr;
      if (SUCCEEDED(get_(::GetCurrentThread(), &description))) {
        // Copied first: the system allocated the buffer and it is freed next.
        description_ = description;
        ::LocalFree(description);
      }
    }
    std::wstring description_;

   private:
    GetThreadDescriptionFunction get_;
  } namer(get_description);

  PlatformThreadHandle handle;
  ASSERT_TRUE(PlatformThread::Create(0, &namer, &handle));
  PlatformThread::Join(handle);
  EXPECT_EQ(L"io-thread \u00E9", namer.description_);
}

}  // namespace
}  // namespace base
