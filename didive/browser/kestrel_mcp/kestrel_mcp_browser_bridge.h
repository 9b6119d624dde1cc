#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_BROWSER_BRIDGE_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_BROWSER_BRIDGE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/files/file_path.h"
#include "base/values.h"

namespace kestrel_mcp {

// Why the bridge closed, as the server tells the client.
enum class BridgeCloseReason : int32_t {
  // The browser could not be reached: no pipe, or no handshake message in
  // time.
  kBeforeHandshake = 0,
  // The browser refused: the owner record could not be read, the process
  // behind the pipe failed its check, or the handshake failed.
  kDuringHandshake = 1,
  // Closed after it had become ready.
  kAfterReady = 2,
};

// What the bridge reports to the server, on the main sequence. Calls may
// come from inside BrowserBridge::SendRequest and CancelRequest.
class BrowserBridgeDelegate {
 public:
  virtual ~BrowserBridgeDelegate() = default;
  virtual void OnReady() = 0;
  // `response` is the browser's answer envelope for the request.
  virtual void OnResponse(uint64_t request_token,
                          base::Value::Dict response) = 0;
  virtual void OnCancelled(uint64_t request_token) = 0;
  virtual void OnToolsChanged() = 0;
  virtual void OnClosed(BridgeCloseReason reason) = 0;
};

// The companion's connection to the running browser. It never restarts by
// itself: after a close it stays idle until started again.
class BrowserBridge {
 public:
  virtual ~BrowserBridge() = default;
  // False when `delegate` is null or the bridge is already started.
  virtual bool Start(BrowserBridgeDelegate* delegate) = 0;
  // Forgets the delegate and closes; nothing is reported afterwards.
  virtual void Stop() = 0;
  virtual void SendRequest(uint64_t request_token,
                           std::string method,
                           base::Value::Dict params) = 0;
  virtual void CancelRequest(uint64_t request_token) = 0;
};

// The bridge for the owner record at `record_path`.
std::unique_ptr<BrowserBridge> CreateBrowserBridge(
    const base::FilePath& record_path);

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_BROWSER_BRIDGE_H_
