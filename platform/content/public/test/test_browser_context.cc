/*
 * Answers browser context hooks from in-memory state that a test fills beforehand, and logs or
 * counts the questions. A scripted extension id answers repeatedly. A WebSocket token must be
 * issued first and is used up by its first successful validation.
 */
#include "content/public/test/test_browser_context.h"

#include "base/unguessable_token.h"

namespace content {

TestBrowserContext::TestBrowserContext(Storage storage) : storage_(storage) {}

TestBrowserContext::~TestBrowserContext() = default;

void TestBrowserContext::SetKestrelIdForExtension(
    const std::string& extension_host,
    const std::string& kestrel_id) {
  extension_ids_[extension_host] = kestrel_id;
}

bool TestBrowserContext::IsOffTheRecord() {
  return storage_ == Storage::kOffTheRecord;
}

std::string TestBrowserContext::GetKestrelIdForExtension(
    const std::string& extension_host,
    const std::string& kestrel_id) {
  extension_id_requests_.push_back({extension_host, kestrel_id});
  auto it = extension_ids_.find(extension_host);
  return it == extension_ids_.end() ? kestrel_id : it->second;
}

base::Value::List TestBrowserContext::GetPartitionProxyList() {
  ++partition_proxy_list_requests_;
  // base::Value::List has no implicit copy; the clone leaves the scripted list intact for the next
  // call.
  return partition_proxy_list_.Clone();
}

std::string TestBrowserContext::IssueKestrelWebSocketToken(
    const KestrelWebSocketTokenRecord& record,
    std::optional<std::string> token) {
  std::string text =
      token ? *token : base::UnguessableToken::Create().ToString();
  // Issuing the same explicit token again replaces its record, or makes a used token valid once
  // more.
  websocket_tokens_[text] = record;
  return text;
}

std::optional<KestrelWebSocketTokenRecord>
TestBrowserContext::ValidateKestrelWebSocketToken(const std::string& token) {
  websocket_token_requests_.push_back(token);
  auto it = websocket_tokens_.find(token);
  if (it == websocket_tokens_.end()) {
    return std::nullopt;
  }
  // Moved out first because erase() destroys the record the iterator refers to.
  KestrelWebSocketTokenRecord record = std::move(it->second);
  websocket_tokens_.erase(it);
  return record;
}

}  // namespace content
