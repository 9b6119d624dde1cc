#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_STDIO_TRANSPORT_WIN_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_STDIO_TRANSPORT_WIN_H_

#include <windows.h>

#include <atomic>
#include <string>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/sequence_checker.h"
#include "base/synchronization/lock.h"
#include "base/task/single_thread_task_runner.h"
#include "base/threading/platform_thread.h"
#include "base/threading/thread_checker.h"
#include "base/win/scoped_handle.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_stdio_transport.h"

namespace kestrel_mcp {

// The two blocking threads behind StdioTransport: "KestrelMcpStdin" reads
// standard input 16 KB at a time with one chunk in flight until the main
// sequence acknowledges it; "KestrelMcpStdout" writes the single pending
// frame in pieces of at most 16 KB. Both report to the transport only
// through tasks posted to the main runner with the transport's weak pointer.
// The StdioIo methods are called on the main sequence.
class StdioIoThreads : public StdioIo {
 public:
  // The blocking read of standard input: ::ReadFile, or a function that
  // behaves as it does (it may watch the reads, then make them).
  using ReadFileFunction = BOOL(WINAPI*)(HANDLE file,
                                         LPVOID buffer,
                                         DWORD bytes_to_read,
                                         LPDWORD bytes_read,
                                         LPOVERLAPPED overlapped);

  StdioIoThreads(base::WeakPtr<StdioTransport> transport,
                 scoped_refptr<base::SingleThreadTaskRunner> main_runner,
                 ReadFileFunction read_file = &::ReadFile);
  StdioIoThreads(const StdioIoThreads&) = delete;
  StdioIoThreads& operator=(const StdioIoThreads&) = delete;
  ~StdioIoThreads() override;

  // Duplicates the standard input and output handles, which must both be
  // pipes, and starts the threads.
  bool Start() override;
  void AcknowledgeChunk() override;
  void PostFrame(std::string frame) override;
  void NoteFrameWaiting() override;
  // Ends both threads, waking a blocked read or write, and joins them.
  void Stop() override;

 private:
  // The stop event (manual reset) and the acknowledge and frame-ready
  // events (automatic reset), each initially not signaled. They live in
  // user space, a slim reader-writer lock and one condition variable per
  // thread, so that handing a chunk or a frame between the threads costs no
  // kernel object operation (under Wine each of those is a round trip to
  // the server, twice per hand-off).
  class ThreadEvents {
   public:
    enum Event : unsigned { kStop = 1, kAcknowledge = 2, kFrameReady = 4 };

    ThreadEvents() = default;
    ThreadEvents(const ThreadEvents&) = delete;
    ThreadEvents& operator=(const ThreadEvents&) = delete;

    void Signal(Event event);
    bool IsStopped();
    // Waits for the stop event or `event`, the stop event first when both
    // are signaled. False on stop; otherwise `event` is reset.
    bool WaitUnlessStopped(Event event);

   private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE reader_wake_ = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE writer_wake_ = CONDITION_VARIABLE_INIT;
    unsigned signaled_ = 0;
  };

  class StdioThreadDelegate : public base::PlatformThread::Delegate {
   public:
    explicit StdioThreadDelegate(base::RepeatingClosure body);
    ~StdioThreadDelegate() override;
    void ThreadMain() override;

   private:
    base::RepeatingClosure body_;
  };

  void ReadLoop();
  void WriteLoop();
  static void StopThread(base::PlatformThreadHandle* thread);

  const base::WeakPtr<StdioTransport> transport_;
  const scoped_refptr<base::SingleThreadTaskRunner> main_runner_;
  base::win::ScopedHandle input_handle_;
  base::win::ScopedHandle output_handle_;
  ThreadEvents events_;
  // A frame waits behind the one being written (NoteFrameWaiting). Cleared
  // only as a completion is posted with a wake; a stale note costs one wake.
  std::atomic<bool> frame_waiting_{false};
  // Guards `slot_`, the frame handed from the main sequence to the writer.
  base::Lock slot_lock_;
  std::string slot_;
  const ReadFileFunction read_file_;
  StdioThreadDelegate reader_thread_delegate_;
  StdioThreadDelegate writer_thread_delegate_;
  base::PlatformThreadHandle reader_thread_;
  base::PlatformThreadHandle writer_thread_;

  SEQUENCE_CHECKER(sequence_checker_);
  // ReadLoop runs on the reader thread only, WriteLoop on the writer thread
  // only; both are bound when their thread starts.
  THREAD_CHECKER(reader_thread_checker_);
  THREAD_CHECKER(writer_thread_checker_);
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_STDIO_TRANSPORT_WIN_H_
