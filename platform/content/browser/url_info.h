#ifndef CONTENT_BROWSER_URL_INFO_H_
#define CONTENT_BROWSER_URL_INFO_H_

#include <cstdint>
#include <optional>
#include <ostream>

#include "content/browser/web_exposed_isolation_info.h"
#include "content/public/browser/storage_partition_config.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {

// What the site model knows about a URL it places: the URL and what the
// navigation adds to it.
struct UrlInfo {
  static constexpr int64_t kInvalidUniqueSandboxId = -1;

  UrlInfo();
  explicit UrlInfo(const GURL& url);
  UrlInfo(const UrlInfo&);
  UrlInfo& operator=(const UrlInfo&);
  ~UrlInfo();

  GURL url;
  std::optional<url::Origin> origin;
  bool is_sandboxed = false;
  // Only with `is_sandboxed`: a sandboxed frame of its own.
  int64_t unique_sandbox_id = kInvalidUniqueSandboxId;
  // The partition the navigation is bound to, when it is.
  std::optional<StoragePartitionConfig> storage_partition_config;
  // The cross-origin isolation the navigation asks for, when it asks.
  std::optional<WebExposedIsolationInfo> web_exposed_isolation_info;
  bool is_pdf = false;
};

// Writes the URL (for traces).
std::ostream& operator<<(std::ostream& out, const UrlInfo& url_info);

}  // namespace content

#endif  // CONTENT_BROWSER_URL_INFO_H_
