#ifndef DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_FAKE_BROWSER_BRIDGE_H_
#define DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_FAKE_BROWSER_BRIDGE_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/callback.h"
#include "base/values.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_bridge.h"

namespace kestrel_mcp {

// A scripted BrowserBridge: it records what the server asks of it, and the
// test plays the browser's side through the report helpers. Like the real
// bridge it is idle (no delegate) when it reports OnClosed.
class FakeBrowserBridge : public BrowserBridge {
 public:
  struct Request {
    uint64_t token = 0;
    std::string method;
    base::Value::Dict params;
  };

  FakeBrowserBridge();
  FakeBrowserBridge(const FakeBrowserBridge&) = delete;
  FakeBrowserBridge& operator=(const FakeBrowserBridge&) = delete;
  ~FakeBrowserBridge() override;

  // BrowserBridge:
  bool Start(BrowserBridgeDelegate* delegate) override;
  void Stop() override;
  void SendRequest(uint64_t request_token,
                   std::string method,
                   base::Value::Dict params) override;
  void CancelRequest(uint64_t request_token) override;

  // What Start answers when it would otherwise succeed.
  void set_start_result(bool result) { start_result_ = result; }
  // Run inside SendRequest and CancelRequest, after recording the call, with
  // its token; they may report to the delegate from there.
  void set_on_send_request(base::RepeatingCallback<void(uint64_t)> hook) {
    on_send_request_ = std::move(hook);
  }
  void set_on_cancel_request(base::RepeatingCallback<void(uint64_t)> hook) {
    on_cancel_request_ = std::move(hook);
  }

  bool started() const { return delegate_ != nullptr; }
  int start_calls() const { return start_calls_; }
  int stop_calls() const { return stop_calls_; }
  const std::vector<Request>& requests() const { return requests_; }
  const std::vector<uint64_t>& cancels() const { return cancels_; }
  // The token of the last request; 0 if none.
  uint64_t last_token() const;

  // The browser's side. Each does nothing while the bridge is idle.
  void ReportReady();
  void ReportResponse(uint64_t token, base::Value::Dict response);
  // Answers with {"result": result}.
  void ReportResult(uint64_t token, base::Value::Dict result);
  void ReportCancelled(uint64_t token);
  void ReportToolsChanged();
  // Goes idle, then reports the close.
  void ReportClosed(BridgeCloseReason reason);

 private:
  BrowserBridgeDelegate* delegate_ = nullptr;
  bool start_result_ = true;
  int start_calls_ = 0;
  int stop_calls_ = 0;
  std::vector<Request> requests_;
  std::vector<uint64_t> cancels_;
  base::RepeatingCallback<void(uint64_t)> on_send_request_;
  base::RepeatingCallback<void(uint64_t)> on_cancel_request_;
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_FAKE_BROWSER_BRIDGE_H_
