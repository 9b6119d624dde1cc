#ifndef CONTENT_BROWSER_BROWSING_INSTANCE_H_
#define CONTENT_BROWSER_BROWSING_INSTANCE_H_

#include <map>
#include <optional>
#include <string>

#include "base/memory/ref_counted.h"
#include "base/memory/scoped_refptr.h"
#include "base/sequence_checker.h"
#include "content/browser/isolation_context.h"
#include "content/browser/site_info.h"
#include "content/browser/web_exposed_isolation_info.h"
#include "content/public/browser/storage_partition_config.h"

namespace content {

class BrowserContext;
class SiteInstanceGroup;
class SiteInstanceImpl;
struct UrlInfo;

// The script-related site instances of one group of windows, at most one
// per SiteInfo (keys ordered by SiteInfo::Compare, so the partition id
// tells keys apart), and a default site instance per shard for the sites
// that need no process of their own. Held by its site instances; UI thread
// only.
class BrowsingInstance : public base::RefCountedThreadSafe<BrowsingInstance> {
 public:
  // The order of the site-instance map, SiteInfo::Compare.
  struct SiteInfoLess {
    bool operator()(const SiteInfo& a, const SiteInfo& b) const {
      return a.Compare(b) < 0;
    }
  };

  BrowsingInstance(const BrowsingInstance&) = delete;
  BrowsingInstance& operator=(const BrowsingInstance&) = delete;

  BrowserContext* GetBrowserContext() const { return browser_context_; }
  const IsolationContext& isolation_context() const {
    return isolation_context_;
  }
  const WebExposedIsolationInfo& web_exposed_isolation_info() const {
    return web_exposed_isolation_info_;
  }
  const std::optional<StoragePartitionConfig>& storage_partition_config()
      const {
    return storage_partition_config_;
  }
  bool is_fixed_storage_partition() const {
    return is_fixed_storage_partition_;
  }

  // The SiteInfo of `url_info` in this browsing instance, within
  // `kestrel_id`.
  SiteInfo ComputeSiteInfoForUrl(const UrlInfo& url_info,
                                 const std::string& kestrel_id);
  // The site instance registered for `site_info`; else, when
  // `allow_default_instance` and the URL may share, the default site
  // instance of the site info's shard (made on first use); else null.
  scoped_refptr<SiteInstanceImpl> GetSiteInstanceForSiteInfo(
      const UrlInfo& url_info,
      const SiteInfo& site_info,
      bool allow_default_instance);
  // The site instance for `url_info` within `kestrel_id`, a new one when
  // none exists.
  scoped_refptr<SiteInstanceImpl> GetSiteInstanceForUrlInfo(
      const UrlInfo& url_info,
      const std::string& kestrel_id,
      SiteInstanceGroup* group,
      bool allow_default_instance);
  // The SiteInfo of the site instance the lookup finds, else the computed
  // one.
  SiteInfo GetSiteInfoForUrlInfo(const UrlInfo& url_info,
                                 const std::string& kestrel_id,
                                 bool allow_default_instance);
  scoped_refptr<SiteInstanceImpl> GetOrCreateSiteInstanceForSiteInfo(
      const SiteInfo& site_info);
  scoped_refptr<SiteInstanceImpl> GetGroupRelatedSiteInstance(
      const UrlInfo& url_info,
      const std::string& kestrel_id,
      SiteInstanceGroup* group);

  SiteInstanceImpl* GetDefaultSiteInstance(uint32_t shard) const;
  size_t GetSiteInstanceCountForTesting() const {
    return site_instance_map_.size();
  }

 private:
  friend class base::RefCountedThreadSafe<BrowsingInstance>;
  friend class SiteInstanceImpl;

  BrowsingInstance(BrowserContext* browser_context,
                   const WebExposedIsolationInfo& web_exposed_isolation_info,
                   bool is_guest,
                   bool is_fenced,
                   bool is_fixed_storage_partition,
                   const std::string& kestrel_id);
  ~BrowsingInstance();

  // Called by a site instance once its site is set, and when it goes.
  void RegisterSiteInstance(SiteInstanceImpl* site_instance);
  void UnregisterSiteInstance(SiteInstanceImpl* site_instance);

  BrowserContext* const browser_context_;
  const IsolationContext isolation_context_;
  const WebExposedIsolationInfo web_exposed_isolation_info_;
  const bool is_fixed_storage_partition_;
  // With a fixed storage partition: that of its first site.
  std::optional<StoragePartitionConfig> storage_partition_config_;
  std::map<SiteInfo, SiteInstanceImpl*, SiteInfoLess> site_instance_map_;
  std::map<uint32_t, SiteInstanceImpl*> default_site_instances_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace content

#endif  // CONTENT_BROWSER_BROWSING_INSTANCE_H_
