#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_STDIO_TRANSPORT_WIN_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_STDIO_TRANSPORT_WIN_H_

#include <windows.h>

#include <string>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/task/single_thread_task_runner.h"
#include "base/threading/platform_thread.h"
#include "base/win/scoped_handle.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_stdio_transport.h"

namespace kestrel_mcp {

// The two blocking threads behind StdioTransport: "KestrelMcpStdin" reads
// standard input 16 KB at a time with one chunk in flight until the main
// sequence acknowledges it; "KestrelMcpStdout" writes the single pending
// frame in pieces of at most 16 KB. Both report to the transport only
// through tasks posted to the main runner with the transport's weak pointer.
class StdioIoThreads : public StdioIo {
 public:
  StdioIoThreads(base::WeakPtr<StdioTransport> transport,
                 scoped_refptr<base::SingleThreadTaskRunner> main_runner);
  StdioIoThreads(const StdioIoThreads&) = delete;
  StdioIoThreads& operator=(const StdioIoThreads&) = delete;
  ~StdioIoThreads() override;

  // Duplicates the standard input and output handles, which must both be
  // pipes, and starts the threads.
  bool Start() override;
  void AcknowledgeChunk() override;
  void PostFrame(std::string frame) override;
  // Ends both threads, waking a blocked read or write, and joins them.
  void Stop() override;

 private:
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
  base::WaitableEvent stop_event_{base::WaitableEvent::ResetPolicy::MANUAL};
  base::WaitableEvent acknowledge_event_{
      base::WaitableEvent::ResetPolicy::AUTOMATIC};
  base::WaitableEvent frame_ready_event_{
      base::WaitableEvent::ResetPolicy::AUTOMATIC};
  base::Lock slot_lock_;
  std::string slot_;
  StdioThreadDelegate reader_thread_delegate_;
  StdioThreadDelegate writer_thread_delegate_;
  base::PlatformThreadHandle reader_thread_;
  base::PlatformThreadHandle writer_thread_;
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_STDIO_TRANSPORT_WIN_H_
