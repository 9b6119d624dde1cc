#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_WIN_CHANNEL_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_WIN_CHANNEL_H_

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "base/memory/weak_ptr.h"
#include "base/sequence_checker.h"
#include "base/values.h"
#include "base/win/object_watcher.h"
#include "base/win/scoped_handle.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_channel.h"

namespace kestrel_mcp {

// CreateFileW flags for the browser's pipe: FILE_FLAG_OVERLAPPED |
// SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION. The browser may learn who
// we are but may not act on our behalf.
inline constexpr DWORD kBrowserPipeOpenFlags = 0x40110000;
static_assert(kBrowserPipeOpenFlags ==
              (FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT |
               SECURITY_IDENTIFICATION));

// Opens the browser's pipe `endpoint` (UTF-8) for overlapped reading and
// writing, unshared. On failure the handle is invalid and `*error` holds
// the Windows error: ERROR_PIPE_BUSY when every instance is taken.
base::win::ScopedHandle OpenBrowserPipe(std::string_view endpoint,
                                        DWORD* error);

// Line-delimited JSON over an overlapped pipe handle. At most one read and
// one write are in flight; their completions come back through object
// watchers as tasks on the main sequence, the sequence that makes, starts,
// uses and destroys the channel. Any error closes the channel. After Close
// it may be started again on a new handle.
class WinChannel : public BrowserChannel,
                   public base::win::ObjectWatcher::Delegate {
 public:
  static constexpr size_t kReadChunkBytes = 16 * 1024;

  WinChannel();
  WinChannel(const WinChannel&) = delete;
  WinChannel& operator=(const WinChannel&) = delete;
  ~WinChannel() override;

  // Takes `pipe` and starts reading. False when the channel is already
  // open, `delegate` is null, `pipe` is not valid, or the events cannot be
  // made; `pipe` is closed then.
  bool Start(base::win::ScopedHandle pipe, WinChannelDelegate* delegate);

  // The longest incoming line, LF not counted: 1 to kMaxFrameBytes, and not
  // below the partial line already buffered. False, and no change,
  // otherwise. Starts at kMaxFrameBytes; Close does not reset it.
  bool SetMaxIncomingFrame(size_t limit) override;

  // Queues `message` as one line. False when the channel is closed (nothing
  // happens) or when it is closed afterwards: by a message that cannot be
  // framed, a backlog over kMaxQueuedBytes, or a failed write.
  bool Send(base::Value::Dict message) override;

  // Cancels and waits for the I/O in flight, closes the pipe, drops
  // everything buffered, and tells the delegate. Nothing when closed.
  void Close() override;

  bool is_open() const {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    return pipe_.IsValid();
  }

  // `message` as compact JSON (nesting at most 64) followed by LF; nothing
  // when it cannot be written or the JSON exceeds kMaxFrameBytes.
  static std::optional<std::string> BuildFrame(
      const base::Value::Dict& message);

 private:
  // base::win::ObjectWatcher::Delegate:
  void OnObjectSignaled(HANDLE object) override;

  void ReadNext();
  void WriteNext();
  void OnReadCompleted();
  void OnWriteCompleted();
  // Hands on every complete line in the incoming buffer.
  void ProcessIncoming();

  SEQUENCE_CHECKER(sequence_checker_);

  base::win::ScopedHandle pipe_;
  base::win::ScopedHandle read_event_;
  base::win::ScopedHandle write_event_;
  OVERLAPPED read_overlapped_ = {};
  OVERLAPPED write_overlapped_ = {};
  bool read_pending_ = false;
  bool write_pending_ = false;
  base::win::ObjectWatcher read_watcher_;
  base::win::ObjectWatcher write_watcher_;
  std::array<char, kReadChunkBytes> read_buffer_;
  WinChannelDelegate* delegate_ = nullptr;

  std::string incoming_;
  // Bytes of complete lines at the front of `incoming_` already handed on.
  size_t consumed_ = 0;
  // Bytes of `incoming_` already searched for an LF without finding one.
  size_t scanned_ = 0;

  std::deque<std::string> outgoing_;
  // Bytes of the front frame already written.
  size_t front_written_ = 0;
  // Bytes queued and not yet written.
  size_t queued_bytes_ = 0;

  size_t max_incoming_frame_;

  base::WeakPtrFactory<WinChannel> weak_factory_{this};
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_WIN_CHANNEL_H_
