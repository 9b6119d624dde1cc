/*
 * Records the calls it receives and passes the test's scripted answers on to the delegate.
 * delegate_ is the whole running state: Start sets it, Stop and ReportClosed clear it, and the
 * report helpers do nothing while it is null.
 */
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_fake_browser_bridge.h"

#include <utility>

namespace kestrel_mcp {

FakeBrowserBridge::FakeBrowserBridge() = default;
FakeBrowserBridge::~FakeBrowserBridge() = default;

bool FakeBrowserBridge::Start(BrowserBridgeDelegate* delegate) {
  ++start_calls_;
  // Start is refused for a null delegate, while already started, or when the test has scripted a
  // failure; start_calls_ counts refused calls too.
  if (!delegate || delegate_ || !start_result_) {
    return false;
  }
  delegate_ = delegate;
  return true;
}

void FakeBrowserBridge::Stop() {
  ++stop_calls_;
  delegate_ = nullptr;
}

void FakeBrowserBridge::SendRequest(uint64_t request_token,
                                    std::string method,
                                    base::Value::Dict params) {
  // Recorded before the hook runs, so the hook finds its own token in last_token().
  requests_.push_back(
      Request{request_token, std::move(method), std::move(params)});
  if (on_send_request_) {
    on_send_request_.Run(request_token);
  }
}

void FakeBrowserBridge::CancelRequest(uint64_t request_token) {
  cancels_.push_back(request_token);
  if (on_cancel_request_) {
    on_cancel_request_.Run(request_token);
  }
}

uint64_t FakeBrowserBridge::last_token() const {
  return requests_.empty() ? 0 : requests_.back().token;
}

void FakeBrowserBridge::ReportReady() {
  if (delegate_) {
    delegate_->OnReady();
  }
}

void FakeBrowserBridge::ReportResponse(uint64_t token,
                                       base::Value::Dict response) {
  if (delegate_) {
    delegate_->OnResponse(token, std::move(response));
  }
}

void FakeBrowserBridge::ReportResult(uint64_t token, base::Value::Dict result) {
  base::Value::Dict response;
  response.Set("result", std::move(result));
  ReportResponse(token, std::move(response));
}

void FakeBrowserBridge::ReportCancelled(uint64_t token) {
  if (delegate_) {
    delegate_->OnCancelled(token);
  }
}

void FakeBrowserBridge::ReportToolsChanged() {
  if (delegate_) {
    delegate_->OnToolsChanged();
  }
}

void FakeBrowserBridge::ReportClosed(BridgeCloseReason reason) {
  // Cleared before the call, so a delegate that calls Start again from OnClosed is accepted and
  // stays set.
  if (BrowserBridgeDelegate* delegate = std::exchange(delegate_, nullptr)) {
    delegate->OnClosed(reason);
  }
}

}  // namespace kestrel_mcp
