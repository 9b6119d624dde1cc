#ifndef DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_FAKE_STDIO_TRANSPORT_H_
#define DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_FAKE_STDIO_TRANSPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/values.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_stdio_transport.h"

namespace kestrel_mcp {

// A transport that keeps every frame it accepts instead of writing it. It
// refuses frames over the frame limit like the real one. Accepted frames
// count as written at once, unless writes are held: then they stay queued
// (for CloseIfRelayQueued) until MarkAllWritten.
class FakeStdioTransport : public StdioTransport {
 public:
  struct Frame {
    // The frame text without its line feed.
    std::string json;
    base::Value::Dict message;
    int32_t relay_mark = 0;
  };

  FakeStdioTransport();
  FakeStdioTransport(const FakeStdioTransport&) = delete;
  FakeStdioTransport& operator=(const FakeStdioTransport&) = delete;
  ~FakeStdioTransport() override;

  // Opens the fake for `delegate`.
  void Open(StdioTransportDelegate* delegate);

  // StdioTransport:
  bool Send(const base::Value::Dict& message, int32_t relay_mark) override;
  bool CloseIfRelayQueued() override;

  // The next Send closes the transport (as a full output queue would) and
  // fails.
  void CloseOnNextSend() { close_on_next_send_ = true; }
  // The next Send fails and the transport stays open.
  void RefuseNextSend() { refuse_next_send_ = true; }
  // Closes and tells the delegate, once.
  void CloseNow();
  void set_hold_writes(bool hold) { hold_writes_ = hold; }
  void MarkAllWritten();

  bool open() const { return delegate_ != nullptr; }
  int closes() const { return closes_; }
  const std::vector<Frame>& frames() const { return frames_; }
  // Hands over the frames accepted since the last call.
  std::vector<Frame> TakeFrames();

 private:
  StdioTransportDelegate* delegate_ = nullptr;
  bool close_on_next_send_ = false;
  bool refuse_next_send_ = false;
  bool hold_writes_ = false;
  int closes_ = 0;
  std::vector<Frame> frames_;
  // The relay marks of the frames held unwritten.
  std::vector<int32_t> unwritten_marks_;
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_FAKE_STDIO_TRANSPORT_H_
