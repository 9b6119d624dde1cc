#ifndef CONTENT_BROWSER_PROCESS_LOCK_H_
#define CONTENT_BROWSER_PROCESS_LOCK_H_

#include <optional>
#include <ostream>
#include <string>

#include "content/browser/site_info.h"
#include "content/browser/web_exposed_isolation_info.h"
#include "content/public/browser/storage_partition_config.h"
#include "url/gurl.h"

namespace content {

class IsolationContext;
struct UrlInfo;

// What a render process may hold: nothing yet (invalid), any site of one
// partition and isolation (an empty lock URL), or one site. Two locks are
// equal when their SiteInfos agree on what a lock holds
// (SiteInfo::ProcessLockCompareTo): the lock URL, origin keying, sandboxing,
// flags, isolation (its id included) and the partition configuration. The
// partition id of the SiteInfo rides along but keeps no two locks apart;
// the configuration does that.
class ProcessLock {
 public:
  // Allows any site of `storage_partition_config` with
  // `web_exposed_isolation_info`, within `kestrel_id`.
  static ProcessLock CreateAllowAnySite(
      const StoragePartitionConfig& storage_partition_config,
      const WebExposedIsolationInfo& web_exposed_isolation_info,
      const std::string& kestrel_id,
      bool is_guest,
      bool is_fenced);
  static ProcessLock FromSiteInfo(const SiteInfo& site_info);
  // The lock for `url_info` (which must name its partition) within
  // `kestrel_id`.
  static ProcessLock FromUrlInfo(const IsolationContext& isolation_context,
                                 const UrlInfo& url_info,
                                 const std::string& kestrel_id);

  // Invalid.
  ProcessLock();
  ProcessLock(const ProcessLock&);
  ProcessLock& operator=(const ProcessLock&);
  ~ProcessLock();

  bool is_invalid() const { return !site_info_.has_value(); }
  bool allows_any_site() const {
    return site_info_.has_value() && site_info_->process_lock_url().is_empty();
  }
  bool is_locked_to_site() const {
    return site_info_.has_value() && !site_info_->process_lock_url().is_empty();
  }

  // Valid locks only.
  const SiteInfo& site_info() const;
  const GURL& lock_url() const;
  const StoragePartitionConfig& GetStoragePartitionConfig() const;
  const WebExposedIsolationInfo& GetWebExposedIsolationInfo() const;
  // Empty for an invalid lock.
  const std::string& kestrel_id() const;

  bool operator==(const ProcessLock& other) const;
  bool operator!=(const ProcessLock& other) const { return !(*this == other); }

  // "Invalid ProcessLock", or "{ ... }" with the lock URL (or
  // "allow-any-site") and what else the lock holds.
  std::string ToString() const;

 private:
  explicit ProcessLock(const SiteInfo& site_info);

  std::optional<SiteInfo> site_info_;
};

std::ostream& operator<<(std::ostream& out, const ProcessLock& lock);

}  // namespace content

#endif  // CONTENT_BROWSER_PROCESS_LOCK_H_
