#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_COMPANION_SERVER_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_COMPANION_SERVER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/functional/callback.h"
#include "base/sequence_checker.h"
#include "base/values.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_bridge.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_stdio_transport.h"

namespace kestrel_mcp {

// The product version that `initialize` reports.
inline constexpr std::string_view kKestrelVersion = "160.0.8195.20";
// The protocol version chosen when the client asks for one we do not know.
inline constexpr std::string_view kDefaultProtocolVersion = "2025-11-25";
// At most this many forwarded requests await an answer at once.
inline constexpr size_t kMaxPendingRequests = 32;
// The longest string request id, in bytes.
inline constexpr size_t kMaxStringRequestIdBytes = 4096;

// The MCP protocol state.
enum class ServerState : int32_t {
  // No `initialize` answered yet.
  kAwaitingInitialize = 0,
  // The `initialize` result has been queued for output.
  kInitializeAnswered = 1,
  // `notifications/initialized` arrived; tools requests are served.
  kOperational = 2,
  // Shut down: input lines and bridge callbacks are ignored.
  kShutDown = 3,
};

// What the last bridge close means for the next forwarded request.
enum class BridgeAvailability : int32_t {
  kBridgeNeverClosed = 0,
  kBridgeClosed = 1,
  // The last close followed a relayed result of `kestrel_disconnect`; only
  // `kestrel_connect` starts the bridge again.
  kBridgeDisconnected = 2,
};

// The text that identifies a client request id: "n:" and the decimal value
// of an integral number of magnitude at most 2^53 - 1 (5 and 5.0 share a
// key), or "s:" and the bytes of a string of at most 4096 bytes.
using RequestIdKey = std::string;

// The key of `id`; none for every other id (null, boolean, fraction, object,
// array, too long a string, too large a number).
std::optional<RequestIdKey> GetRequestIdKey(const base::Value& id);

// True for the five protocol versions the server speaks.
bool IsSupportedProtocolVersion(std::string_view version);

// The MCP server of kestrel-mcp. It answers `initialize` and `ping` itself,
// checks every message, and relays `tools/list` and `tools/call` to the
// browser through the bridge, turning every failure into a JSON-RPC error.
// Lives on the main sequence; holds the transport and the bridge without
// owning them.
class CompanionServer : public StdioTransportDelegate,
                        public BrowserBridgeDelegate {
 public:
  CompanionServer(StdioTransport* transport,
                  BrowserBridge* bridge,
                  base::RepeatingClosure quit_closure);
  CompanionServer(const CompanionServer&) = delete;
  CompanionServer& operator=(const CompanionServer&) = delete;
  ~CompanionServer() override;

  // Starts the bridge at start-up; false in kShutDown, when it is already
  // started, or when the bridge refuses.
  bool StartBridge();
  // Stops the bridge and forgets every pending request without answering.
  // Idempotent.
  void Shutdown();

  // StdioTransportDelegate:
  void OnLine(std::string line) override;
  void OnTransportClosed() override;

  // BrowserBridgeDelegate:
  void OnReady() override;
  void OnResponse(uint64_t request_token, base::Value::Dict response) override;
  void OnCancelled(uint64_t request_token) override;
  void OnToolsChanged() override;
  void OnClosed(BridgeCloseReason reason) override;

 private:
  friend class CompanionServerTestPeer;
  struct PendingRequest {
    PendingRequest();
    PendingRequest(PendingRequest&&) noexcept;
    PendingRequest& operator=(PendingRequest&&) noexcept;
    ~PendingRequest();

    base::Value client_id;
    RequestIdKey id_key;
    // A `kestrel_disconnect` call without arguments.
    bool is_disconnect = false;
    // The client sent `notifications/cancelled` for it.
    bool cancelled = false;
  };

  // Client-facing half.
  void HandleMessage(base::Value::Dict message);
  void HandleRequest(const base::Value& id,
                     const std::string& method,
                     base::Value::Dict params);
  void HandleInitialize(const base::Value& id, const base::Value::Dict& params);
  void HandleNotification(const std::string& method,
                          const base::Value::Dict& params);
  bool SendResult(const base::Value& id,
                  base::Value::Dict result,
                  int32_t relay_mark);
  bool SendError(const base::Value& id,
                 int32_t code,
                 std::string_view message,
                 int32_t relay_mark);
  bool SendToolsChanged();

  // Browser-facing half.
  void ForwardRequest(const base::Value& id,
                      const std::string& method,
                      base::Value::Dict params);
  void HandleCancelledNotification(const base::Value::Dict& params);
  // Takes the browser's answer apart: its result object travels on to the
  // client as it stands, without a copy.
  void RelayBrowserEnvelope(const PendingRequest& pending,
                            base::Value::Dict response);
  void FailAllPending(int32_t code, std::string_view message);
  // Removes the request from both tables and hands it back.
  std::optional<PendingRequest> TakePending(uint64_t request_token);

  StdioTransport* const transport_;
  BrowserBridge* const bridge_;
  base::RepeatingClosure quit_closure_;
  ServerState state_ = ServerState::kAwaitingInitialize;
  bool bridge_started_ = false;
  bool list_changed_pending_ = false;
  BridgeAvailability bridge_availability_ =
      BridgeAvailability::kBridgeNeverClosed;
  bool disconnect_requested_ = false;
  bool awaiting_ready_ = false;
  bool awaiting_first_response_ = false;
  bool announce_after_first_response_ = false;
  uint64_t next_token_ = 1;
  std::map<uint64_t, PendingRequest> pending_;
  std::unordered_map<RequestIdKey, uint64_t> keys_;

  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_COMPANION_SERVER_H_
