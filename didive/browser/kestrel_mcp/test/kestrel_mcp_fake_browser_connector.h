#ifndef DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_FAKE_BROWSER_CONNECTOR_H_
#define DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_FAKE_BROWSER_CONNECTOR_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"
#include "base/values.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_channel.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_connector.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_constants.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"

namespace kestrel_mcp {

// A channel without a pipe. It frames what is sent as WinChannel does and
// keeps the lines; the test plays the browser with Deliver, whose bytes are
// split into lines and checked as WinChannel checks what it reads.
class FakeBrowserChannel : public BrowserChannel {
 public:
  FakeBrowserChannel();
  FakeBrowserChannel(const FakeBrowserChannel&) = delete;
  FakeBrowserChannel& operator=(const FakeBrowserChannel&) = delete;
  ~FakeBrowserChannel() override;

  // BrowserChannel:
  bool SetMaxIncomingFrame(size_t limit) override;
  bool Send(base::Value::Dict message) override;
  void Close() override;

  // False when already open or `delegate` is null.
  bool Start(WinChannelDelegate* delegate);
  bool is_open() const { return delegate_ != nullptr; }

  // Bytes from the browser. Every complete line goes to the delegate as a
  // JSON object; an empty line, a line over the limit (a partial one too),
  // or one that is not a strict JSON object closes the channel.
  void Deliver(std::string_view bytes);
  // The next Send fails as a failed write does: the channel closes.
  void FailNextSend() { fail_next_send_ = true; }
  // The next SetMaxIncomingFrame answers false.
  void FailNextSetMaxIncomingFrame() { fail_next_limit_ = true; }

  // Every line sent, LF not counted, over all connections.
  const std::vector<std::string>& written() const { return written_; }
  // The lines sent since the last call.
  std::vector<std::string> TakeWritten();
  size_t max_incoming_frame() const { return max_incoming_frame_; }
  int starts() const { return starts_; }
  // Closes reported to the delegate.
  int closes() const { return closes_; }
  // Send calls while the channel was closed: nothing should try.
  int sends_while_closed() const { return sends_while_closed_; }

 private:
  void ProcessIncoming();

  WinChannelDelegate* delegate_ = nullptr;
  size_t max_incoming_frame_ = kMaxFrameBytes;
  std::string incoming_;
  size_t consumed_ = 0;
  bool fail_next_send_ = false;
  bool fail_next_limit_ = false;
  std::vector<std::string> written_;
  size_t taken_ = 0;
  int starts_ = 0;
  int closes_ = 0;
  int sends_while_closed_ = 0;
  // Grows with every Start and Close, so that Deliver notices either.
  int generation_ = 0;
};

// A connector without a system behind it: the record read waits until the
// test answers it, and the pipe opening, the process check and the channel
// start answer as the test set them.
class FakeBrowserConnector : public BrowserConnector {
 public:
  FakeBrowserConnector();
  FakeBrowserConnector(const FakeBrowserConnector&) = delete;
  FakeBrowserConnector& operator=(const FakeBrowserConnector&) = delete;
  ~FakeBrowserConnector() override;

  // BrowserConnector:
  bool CanLoadRecord() const override { return can_load_; }
  void LoadRecord(const base::FilePath& record_path,
                  RecordCallback reply) override;
  OpenResult OpenPipe(std::string_view endpoint) override;
  bool VerifyPeer() override;
  bool StartChannel(WinChannelDelegate* delegate) override;
  BrowserChannel& channel() override { return channel_; }
  void CloseHandles() override;

  void set_can_load(bool can_load) { can_load_ = can_load; }
  // What the next OpenPipe, VerifyPeer and StartChannel answer; each holds
  // until it is set again.
  void set_open_result(OpenResult result) { open_result_ = result; }
  void set_verify_result(bool result) { verify_result_ = result; }
  void set_start_result(bool result) { start_result_ = result; }

  // Answers the oldest record read still waiting; false when none waits.
  bool ReplyToLoad(std::optional<OwnerConfig> record);
  size_t waiting_loads() const { return loads_.size(); }
  int load_calls() const { return load_calls_; }
  int open_calls() const { return open_calls_; }
  const std::string& last_endpoint() const { return last_endpoint_; }

  bool pipe_kept() const { return pipe_kept_; }
  bool peer_verified() const { return peer_verified_; }
  // Channel starts without a verified process behind the pipe, or without
  // a pipe: nothing should try.
  int unverified_starts() const { return unverified_starts_; }

  FakeBrowserChannel& fake_channel() { return channel_; }

 private:
  bool can_load_ = true;
  OpenResult open_result_ = OpenResult::kOpened;
  bool verify_result_ = true;
  bool start_result_ = true;
  std::vector<RecordCallback> loads_;
  int load_calls_ = 0;
  int open_calls_ = 0;
  std::string last_endpoint_;
  bool pipe_kept_ = false;
  bool peer_verified_ = false;
  int unverified_starts_ = 0;
  FakeBrowserChannel channel_;
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_FAKE_BROWSER_CONNECTOR_H_
