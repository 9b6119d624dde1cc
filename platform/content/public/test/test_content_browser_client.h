#ifndef CONTENT_PUBLIC_TEST_TEST_CONTENT_BROWSER_CLIENT_H_
#define CONTENT_PUBLIC_TEST_TEST_CONTENT_BROWSER_CLIENT_H_

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "content/public/browser/content_browser_client.h"

namespace content {

// The embedder's browser client for tests, installed for its lifetime (the
// one it replaced comes back at destruction). Its configuration hook
// records each question and answers with the configuration scripted for
// the (site, id) pair, or else with the default configuration of the id.
class TestContentBrowserClient : public ContentBrowserClient {
 public:
  struct ConfigRequest {
    BrowserContext* browser_context;
    GURL site;
    std::string kestrel_id;
    bool operator==(const ConfigRequest&) const = default;
  };

  TestContentBrowserClient();
  ~TestContentBrowserClient() override;

  void SetStoragePartitionConfigForSite(const GURL& site,
                                        const std::string& kestrel_id,
                                        const StoragePartitionConfig& config);
  const std::vector<ConfigRequest>& config_requests() const {
    return config_requests_;
  }
  void ClearConfigRequests() { config_requests_.clear(); }
  // Pages of `origin` get the application isolation level.
  void SetIsolatedApplicationOrigin(const std::string& origin) {
    isolated_application_origins_.push_back(origin);
  }

  // ContentBrowserClient:
  StoragePartitionConfig GetStoragePartitionConfigForSite(
      BrowserContext* browser_context,
      const GURL& site,
      const std::string& kestrel_id) override;
  bool ShouldUrlUseApplicationIsolationLevel(BrowserContext* browser_context,
                                             const GURL& url) override;

 private:
  std::vector<std::string> isolated_application_origins_;
  ContentBrowserClient* const previous_;
  std::map<std::pair<std::string, std::string>, StoragePartitionConfig>
      configs_;
  std::vector<ConfigRequest> config_requests_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_TEST_TEST_CONTENT_BROWSER_CLIENT_H_
