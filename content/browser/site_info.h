#ifndef CONTENT_BROWSER_SITE_INFO_H_
#define CONTENT_BROWSER_SITE_INFO_H_

#include <cstdint>
#include <string>

#include "content/browser/agent_cluster_key.h"
#include "content/browser/web_exposed_isolation_info.h"
#include "content/public/browser/storage_partition_config.h"
#include "url/gurl.h"

namespace content {

class BrowserContext;
class IsolationContext;
struct UrlInfo;

// The principal of a page as the process model sees it: its site, its
// partition id and configuration, isolation and the flags that keep
// principals apart.
//
// The configuration is computed with the id when the SiteInfo is made and
// kept apart from it afterwards: a SiteInfo may carry the empty id beside a
// configuration whose domain is a product id (a default site instance's).
class SiteInfo {
 public:
  // The SiteInfo of `url_info` in `isolation_context` within the partition
  // id `kestrel_id`. Extension pages take the embedder's id instead.
  static SiteInfo Create(const IsolationContext& isolation_context,
                         const UrlInfo& url_info,
                         const std::string& kestrel_id);
  // The SiteInfo of a browser context alone: no site, the default
  // configuration of `kestrel_id`.
  static SiteInfo CreateForContext(BrowserContext* browser_context,
                                   const std::string& kestrel_id);
  static SiteInfo CreateForErrorPage(
      const StoragePartitionConfig& storage_partition_config,
      bool is_guest,
      bool is_fenced,
      const WebExposedIsolationInfo& web_exposed_isolation_info,
      const std::string& kestrel_id);
  // The SiteInfo of a default site instance: the fixed default site, the
  // empty id, `storage_partition_config` as given.
  static SiteInfo CreateForDefaultSiteInstance(
      const IsolationContext& isolation_context,
      const StoragePartitionConfig& storage_partition_config,
      const WebExposedIsolationInfo& web_exposed_isolation_info,
      uint32_t shard);
  // A guest's SiteInfo, with the empty id.
  static SiteInfo CreateForGuest(
      BrowserContext* browser_context,
      const StoragePartitionConfig& partition_config);

  // The default configuration of `kestrel_id` for an empty URL, otherwise
  // the embedder's configuration of the URL within the id.
  static StoragePartitionConfig GetStoragePartitionConfigForUrl(
      BrowserContext* browser_context,
      const GURL& site_or_regular_url,
      const std::string& kestrel_id);

  SiteInfo(const AgentClusterKey& agent_cluster_key,
           const GURL& site_url,
           const std::string& kestrel_id,
           const GURL& process_lock_url,
           bool requires_origin_keyed_process,
           bool is_sandboxed,
           int64_t unique_sandbox_id,
           const StoragePartitionConfig& storage_partition_config,
           const WebExposedIsolationInfo& web_exposed_isolation_info,
           bool is_guest,
           bool does_site_request_dedicated_process_for_coop,
           bool is_jit_disabled,
           bool is_pdf,
           bool is_fenced,
           uint32_t shard);
  SiteInfo(const SiteInfo&);
  SiteInfo& operator=(const SiteInfo&);
  SiteInfo(SiteInfo&&);
  SiteInfo& operator=(SiteInfo&&);
  ~SiteInfo();

  const GURL& site_url() const { return site_url_; }
  const std::string& kestrel_id() const { return kestrel_id_; }
  const AgentClusterKey& agent_cluster_key() const {
    return agent_cluster_key_;
  }
  const GURL& process_lock_url() const { return process_lock_url_; }
  bool requires_origin_keyed_process() const {
    return requires_origin_keyed_process_;
  }
  bool is_sandboxed() const { return is_sandboxed_; }
  int64_t unique_sandbox_id() const { return unique_sandbox_id_; }
  const StoragePartitionConfig& storage_partition_config() const {
    return storage_partition_config_;
  }
  const WebExposedIsolationInfo& web_exposed_isolation_info() const {
    return web_exposed_isolation_info_;
  }
  bool is_guest() const { return is_guest_; }
  bool does_site_request_dedicated_process_for_coop() const {
    return does_site_request_dedicated_process_for_coop_;
  }
  bool is_jit_disabled() const { return is_jit_disabled_; }
  bool is_pdf() const { return is_pdf_; }
  bool is_fenced() const { return is_fenced_; }
  uint32_t shard() const { return shard_; }
  // The site is the fixed error-page site.
  bool is_error_page() const;

  // Same site, same id (not compared when either is an error page) and the
  // same principal fields.
  bool IsSamePrincipalWith(const SiteInfo& other) const;
  // Every field, the id always.
  bool IsExactMatch(const SiteInfo& other) const;
  // -1, 0 or 1: site text, then the id (skipped for error pages), then the
  // principal fields. The order of every container keyed by SiteInfo.
  int Compare(const SiteInfo& other) const;
  // -1, 0 or 1 over the fields a process lock holds: the lock URL, the
  // flags, isolation (its id included) and the partition configuration. The
  // site URL and the partition id are not among them.
  int ProcessLockCompareTo(const SiteInfo& other) const;

  bool operator==(const SiteInfo& other) const {
    return IsSamePrincipalWith(other);
  }
  bool operator<(const SiteInfo& other) const { return Compare(other) < 0; }

  // Whether pages of this site need a process of their own.
  bool RequiresDedicatedProcess(
      const IsolationContext& isolation_context) const;

  std::string GetDebugString() const;

 private:
  GURL site_url_;
  std::string kestrel_id_;
  AgentClusterKey agent_cluster_key_;
  GURL process_lock_url_;
  bool requires_origin_keyed_process_ = false;
  bool is_sandboxed_ = false;
  int64_t unique_sandbox_id_;
  StoragePartitionConfig storage_partition_config_;
  WebExposedIsolationInfo web_exposed_isolation_info_;
  bool is_guest_ = false;
  bool does_site_request_dedicated_process_for_coop_ = false;
  bool is_jit_disabled_ = false;
  bool is_pdf_ = false;
  bool is_fenced_ = false;
  uint32_t shard_ = 0;
};

std::ostream& operator<<(std::ostream& out, const SiteInfo& site_info);

}  // namespace content

#endif  // CONTENT_BROWSER_SITE_INFO_H_
