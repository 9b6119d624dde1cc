#ifndef DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_UNIX_BROWSER_BRIDGE_TEST_PEER_H_
#define DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_UNIX_BROWSER_BRIDGE_TEST_PEER_H_

#include <cstddef>
#include <optional>

#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_proof.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_unix_browser_bridge.h"

namespace kestrel_mcp {

// Looks into the bridge, for tests and the fuzzer: its secrets, to check
// that they are wiped, its pre-ready queue, and its handshake timer.
class UnixBrowserBridgeTestPeer {
 public:
  static const std::optional<OwnerConfig>& record(
      const UnixBrowserBridge& bridge) {
    return bridge.record_;
  }
  static const Nonce& client_nonce(const UnixBrowserBridge& bridge) {
    return bridge.client_nonce_;
  }
  static const Nonce& server_nonce(const UnixBrowserBridge& bridge) {
    return bridge.server_nonce_;
  }
  static size_t queued_requests(const UnixBrowserBridge& bridge) {
    return bridge.queue_.size();
  }
  static size_t queued_bytes(const UnixBrowserBridge& bridge) {
    return bridge.queued_bytes_;
  }
  // The queued byte count is the sum of the queued frames' lengths.
  static bool queued_bytes_agree(const UnixBrowserBridge& bridge) {
    size_t sum = 0;
    for (const UnixBrowserBridge::QueuedRequest& request : bridge.queue_) {
      sum += request.frame_length;
    }
    return sum == bridge.queued_bytes_;
  }
  static bool handshake_timer_running(const UnixBrowserBridge& bridge) {
    return bridge.handshake_timer_.IsRunning();
  }
  // As if the handshake's time ran out now; nothing unless the timer runs.
  static void FireHandshakeTimer(UnixBrowserBridge& bridge) {
    bridge.handshake_timer_.FireNow();
  }
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_UNIX_BROWSER_BRIDGE_TEST_PEER_H_
