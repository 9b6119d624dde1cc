#ifndef CONTENT_PUBLIC_TEST_TEST_BROWSER_CONTEXT_H_
#define CONTENT_PUBLIC_TEST_TEST_BROWSER_CONTEXT_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "content/public/browser/browser_context.h"

namespace content {

// A browser context on disk or off the record. Its extension hook records
// each question and answers with the id scripted for the host, or else
// with the id it was asked with. Its proxy list is the one scripted (none
// at first), and it counts how often it was asked for it. Its WebSocket
// tokens are the ones issued, each answering once; it records every token
// it is asked to validate.
class TestBrowserContext : public BrowserContext {
 public:
  enum class Storage { kOnDisk, kOffTheRecord };

  struct ExtensionIdRequest {
    std::string extension_host;
    std::string kestrel_id;
    bool operator==(const ExtensionIdRequest&) const = default;
  };

  explicit TestBrowserContext(Storage storage = Storage::kOnDisk);
  ~TestBrowserContext() override;

  void SetKestrelIdForExtension(const std::string& extension_host,
                                const std::string& kestrel_id);
  const std::vector<ExtensionIdRequest>& extension_id_requests() const {
    return extension_id_requests_;
  }
  void SetPartitionProxyList(base::Value::List list) {
    partition_proxy_list_ = std::move(list);
  }
  int partition_proxy_list_requests() const {
    return partition_proxy_list_requests_;
  }
  // A new one-time token for `record`: 32 hexadecimal digits, or `token`
  // when given.
  std::string IssueKestrelWebSocketToken(
      const KestrelWebSocketTokenRecord& record,
      std::optional<std::string> token = std::nullopt);
  const std::vector<std::string>& websocket_token_requests() const {
    return websocket_token_requests_;
  }

  // BrowserContext:
  bool IsOffTheRecord() override;
  std::string GetKestrelIdForExtension(const std::string& extension_host,
                                       const std::string& kestrel_id) override;
  base::Value::List GetPartitionProxyList() override;
  std::optional<KestrelWebSocketTokenRecord> ValidateKestrelWebSocketToken(
      const std::string& token) override;

 private:
  const Storage storage_;
  std::map<std::string, std::string> extension_ids_;
  std::vector<ExtensionIdRequest> extension_id_requests_;
  base::Value::List partition_proxy_list_;
  int partition_proxy_list_requests_ = 0;
  std::map<std::string, KestrelWebSocketTokenRecord> websocket_tokens_;
  std::vector<std::string> websocket_token_requests_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_TEST_TEST_BROWSER_CONTEXT_H_
