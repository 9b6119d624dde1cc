/*
 * Records accepted messages in place of writing them, and is open exactly while it has a delegate.
 * Send checks the test's one-shot failures first, then builds the frame, and notes its relay mark
 * if writes are held. CloseIfRelayQueued looks through those marks to decide whether to close.
 */
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_fake_stdio_transport.h"

#include <optional>
#include <utility>

#include "base/json/json_reader.h"

namespace kestrel_mcp {

FakeStdioTransport::FakeStdioTransport()
    : StdioTransport(StdioTransport::IoFactory()) {}

FakeStdioTransport::~FakeStdioTransport() = default;

void FakeStdioTransport::Open(StdioTransportDelegate* delegate) {
  delegate_ = delegate;
}

bool FakeStdioTransport::Send(const base::Value::Dict& message,
                              int32_t relay_mark) {
  if (!delegate_) {
    return false;
  }
  // Closing comes before refusing: if both are armed, this Send closes and the refusal stays armed
  // for a later Send on an open transport.
  if (close_on_next_send_) {
    close_on_next_send_ = false;
    CloseNow();
    return false;
  }
  if (refuse_next_send_) {
    refuse_next_send_ = false;
    return false;
  }
  std::optional<std::string> frame = BuildFrame(message);
  if (!frame) {
    return false;
  }
  frame->pop_back();
  Frame entry;
  entry.message = message.Clone();
  entry.json = std::move(*frame);
  entry.relay_mark = relay_mark;
  frames_.push_back(std::move(entry));
  if (hold_writes_) {
    unwritten_marks_.push_back(relay_mark);
  }
  return true;
}

bool FakeStdioTransport::CloseIfRelayQueued() {
  if (!delegate_) {
    return false;
  }
  for (int32_t mark : unwritten_marks_) {
    if (mark == kRelayMarkRelayed) {
      CloseNow();
      return true;
    }
  }
  return false;
}

void FakeStdioTransport::CloseNow() {
  // The delegate is cleared before it is called, so a nested CloseNow does nothing and the close
  // is reported once.
  if (StdioTransportDelegate* delegate = std::exchange(delegate_, nullptr)) {
    ++closes_;
    unwritten_marks_.clear();
    delegate->OnTransportClosed();
  }
}

void FakeStdioTransport::MarkAllWritten() {
  unwritten_marks_.clear();
}

std::vector<FakeStdioTransport::Frame> FakeStdioTransport::TakeFrames() {
  return std::exchange(frames_, {});
}

}  // namespace kestrel_mcp
