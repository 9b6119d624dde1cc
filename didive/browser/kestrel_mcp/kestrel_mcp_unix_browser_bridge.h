#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_UNIX_BROWSER_BRIDGE_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_UNIX_BROWSER_BRIDGE_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "base/files/file_path.h"
#include "base/memory/weak_ptr.h"
#include "base/sequence_checker.h"
#include "base/timer/timer.h"
#include "base/values.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_bridge.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_channel.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_connector.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_constants.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_proof.h"

namespace kestrel_mcp {

class OwnerConfigLoader;

// The bridge to the running browser: for each start it reads the owner
// record on the thread pool, opens the browser's pipe, checks the process
// behind it, runs the handshake and then relays requests and answers. The
// record, the pipe and the process check come through a BrowserConnector.
// Lives on the main sequence, where the connector answers it too.
class UnixBrowserBridge : public BrowserBridge, public WinChannelDelegate {
 public:
  enum class State : int32_t {
    kIdle = 0,
    kLoading = 1,
    kConnecting = 2,
    kHelloSent = 3,
    kAuthenticateSent = 4,
    kReady = 5,
  };

  // The whole handshake, from Start until "ready".
  static constexpr base::TimeDelta kHandshakeTimeout = base::Seconds(10);
  static constexpr base::TimeDelta kBusyPipeRetryDelay = base::Milliseconds(25);
  static constexpr size_t kMaxQueuedRequests = 32;
  static constexpr size_t kMaxQueuedRequestBytes = kMaxFrameBytes;

  // The shipped bridge: `loader` reads the record; the system's pipe, its
  // process check and a WinChannel do the rest. Windows only.
  UnixBrowserBridge(base::FilePath record_path,
                    std::unique_ptr<OwnerConfigLoader> loader);
  UnixBrowserBridge(base::FilePath record_path,
                    std::unique_ptr<BrowserConnector> connector);
  UnixBrowserBridge(const UnixBrowserBridge&) = delete;
  UnixBrowserBridge& operator=(const UnixBrowserBridge&) = delete;
  ~UnixBrowserBridge() override;

  // BrowserBridge:
  bool Start(BrowserBridgeDelegate* delegate) override;
  void Stop() override;
  void SendRequest(uint64_t request_token,
                   std::string method,
                   base::Value::Dict params) override;
  void CancelRequest(uint64_t request_token) override;

  // WinChannelDelegate:
  void OnChannelMessage(base::Value::Dict message) override;
  void OnChannelClosed() override;

  State state() const {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    return state_;
  }

 private:
  // Reads the secrets and the queue in tests and the fuzzer.
  friend class UnixBrowserBridgeTestPeer;

  struct QueuedRequest {
    uint64_t token;
    std::string method;
    base::Value::Dict params;
    size_t frame_length;
  };

  void OnRecordLoaded(std::optional<OwnerConfig> record);
  void Connect();
  void OnHandshakeTimeout();
  void HandleChallenge(const base::Value::Dict& message);
  void HandleReady(const base::Value::Dict& message);
  void HandleRelayMessage(base::Value::Dict message);
  void SendNow(uint64_t request_token,
               std::string method,
               base::Value::Dict params);
  // Sends `message`; when that fails, closes and reports `reason` unless
  // the bridge was started again in the meantime.
  void SendOrClose(base::Value::Dict message, BridgeCloseReason reason);

  // The reason a close in the current state reports.
  BridgeCloseReason ReasonForState() const;
  // Closes, then tells the delegate (unless already idle).
  void CloseAndReport();
  void CloseAndReport(BridgeCloseReason reason);
  void Close();

  BrowserChannel& channel() { return connector_->channel(); }

  const base::FilePath record_path_;
  // Holds the record loader, the verified process's handle and the channel.
  std::unique_ptr<BrowserConnector> connector_;
  BrowserBridgeDelegate* delegate_ = nullptr;
  State state_ = State::kIdle;
  // Successful starts so far.
  uint64_t starts_ = 0;
  std::optional<OwnerConfig> record_;
  Nonce client_nonce_{};
  Nonce server_nonce_{};
  std::deque<QueuedRequest> queue_;
  size_t queued_bytes_ = 0;
  base::OneShotTimer handshake_timer_;
  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<UnixBrowserBridge> weak_factory_{this};
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_UNIX_BROWSER_BRIDGE_H_
