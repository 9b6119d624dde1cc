#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_STDIO_TRANSPORT_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_STDIO_TRANSPORT_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/sequence_checker.h"
#include "base/task/single_thread_task_runner.h"
#include "base/values.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_constants.h"

namespace kestrel_mcp {

// Longest input line (bytes before the line feed) and longest unterminated
// input remainder.
inline constexpr size_t kMaxLineBytes = kMaxFrameBytes;
// One read from standard input.
inline constexpr size_t kStdioReadBytes = 16 * 1024;
// The largest single write to standard output.
inline constexpr size_t kStdioWritePieceBytes = 16 * 1024;

// Relay marks that go with every outgoing frame.
inline constexpr int32_t kRelayMarkNone = 0;
// An answer relayed from the browser.
inline constexpr int32_t kRelayMarkRelayed = 1;

// What the transport tells its user, on the main sequence.
class StdioTransportDelegate {
 public:
  virtual ~StdioTransportDelegate() = default;
  // One complete input line, without its line feed and without one trailing
  // carriage return.
  virtual void OnLine(std::string line) = 0;
  // The transport has closed. Called exactly once per Start.
  virtual void OnTransportClosed() = 0;
};

// The blocking side of the transport: it reads standard input and writes
// standard output on threads of its own and reports back to the transport
// only through tasks posted to the main sequence with the transport's weak
// pointer (StdioTransport::OnStdinChunk, StdioTransport::OnWriteDone).
class StdioIo {
 public:
  virtual ~StdioIo() = default;
  virtual bool Start() = 0;
  // The main sequence has consumed the last chunk; the next may be read.
  virtual void AcknowledgeChunk() = 0;
  // Hands the next frame to the writer. Never called again before the
  // previous frame's OnWriteDone.
  virtual void PostFrame(std::string frame) = 0;
  // A frame was queued behind the one being written, so the write's
  // completion is awaited on the main sequence to hand that frame over.
  // Without one, the I/O may report the completion without waking the main
  // thread.
  virtual void NoteFrameWaiting() {}
  // Ends the I/O; nothing is posted afterwards that could still run.
  virtual void Stop() = 0;
};

// Carries MCP frames over standard input and output: input is split into
// lines for the delegate, and every outgoing JSON object becomes one line.
// All decisions are made on the main sequence. The transport is closed from
// its creation until Start, and once closed it tells its delegate once.
class StdioTransport {
 public:
  using IoFactory = base::RepeatingCallback<std::unique_ptr<StdioIo>(
      base::WeakPtr<StdioTransport>,
      scoped_refptr<base::SingleThreadTaskRunner>)>;

#if defined(_WIN32)
  // Over the process's standard handles, which must both be pipes.
  StdioTransport();
#endif
  // Over the I/O that `io_factory` makes at each Start.
  explicit StdioTransport(IoFactory io_factory);
  StdioTransport(const StdioTransport&) = delete;
  StdioTransport& operator=(const StdioTransport&) = delete;
  virtual ~StdioTransport();

  // Queues `message` as one frame with `relay_mark`; true when queued. A
  // frame over kMaxFrameBytes is refused and the transport stays open; one
  // that would take the queue past kMaxQueuedBytes closes the transport.
  virtual bool Send(const base::Value::Dict& message, int32_t relay_mark);
  // When any queued frame, the one being written included, carries
  // kRelayMarkRelayed: closes the transport and returns true. Otherwise
  // changes nothing and returns false.
  virtual bool CloseIfRelayQueued();

  // Requires a delegate and a transport that is not open.
  bool Start(StdioTransportDelegate* delegate);
  // Closes once, discarding unwritten output; later calls do nothing.
  void Close();

  bool is_closed() const {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    return closed_;
  }

  // For the I/O side, through tasks bound to the weak pointer it was given.
  // An empty chunk means the end of input (or a read error).
  void OnStdinChunk(std::string chunk);
  // `length` is the full length of the frame the writer was handed.
  void OnWriteDone(bool success, size_t length);

  // The frame text for `message`: compact JSON and one line feed, framed as
  // the browser channel frames its lines. None when the message cannot be
  // written or its JSON exceeds kMaxFrameBytes.
  static std::optional<std::string> BuildFrame(
      const base::Value::Dict& message);

 private:
  struct OutgoingFrame {
    std::string text;
    int32_t relay_mark = kRelayMarkNone;
  };

  void ConsumeInput();
  void PostHeadFrame();

  // Everything below is used on the main sequence only.
  SEQUENCE_CHECKER(sequence_checker_);

  StdioTransportDelegate* delegate_ = nullptr;
  bool closed_ = true;
  std::string input_buffer_;
  size_t scan_position_ = 0;
  // Bytes of the unconsumed rest already searched without a line feed, so
  // that a long line arriving in many chunks is not scanned again each time.
  size_t searched_bytes_ = 0;
  std::deque<OutgoingFrame> output_queue_;
  size_t queued_bytes_ = 0;
  bool write_in_flight_ = false;
  std::unique_ptr<StdioIo> io_threads_;
  const IoFactory io_factory_;
  base::WeakPtrFactory<StdioTransport> weak_factory_{this};
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_STDIO_TRANSPORT_H_
