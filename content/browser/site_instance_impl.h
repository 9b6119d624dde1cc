#ifndef CONTENT_BROWSER_SITE_INSTANCE_IMPL_H_
#define CONTENT_BROWSER_SITE_INSTANCE_IMPL_H_

#include <set>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "content/browser/browsing_instance.h"
#include "content/browser/site_info.h"
#include "content/public/browser/site_instance.h"
#include "content/public/browser/storage_partition_config.h"

namespace content {

class BrowserContext;
class IsolationContext;
class SiteInstanceGroup;
struct UrlInfo;

class SiteInstanceImpl : public SiteInstance {
 public:
  // A new browsing instance (not isolated, not guest, not fenced, no fixed
  // partition) within `kestrel_id`, and in it a site instance without a
  // site.
  static scoped_refptr<SiteInstanceImpl> Create(BrowserContext* browser_context,
                                                const std::string& kestrel_id);
  static scoped_refptr<SiteInstanceImpl> CreateForOpener(
      BrowserContext* browser_context,
      const std::string& kestrel_id);
  static scoped_refptr<SiteInstanceImpl> CreateForUrl(
      BrowserContext* browser_context,
      const GURL& url,
      const std::string& kestrel_id);
  static scoped_refptr<SiteInstanceImpl> CreateForUrlInfo(
      BrowserContext* browser_context,
      const UrlInfo& url_info,
      bool is_guest,
      bool is_fenced,
      bool is_fixed_storage_partition,
      const std::string& kestrel_id);
  static scoped_refptr<SiteInstanceImpl> CreateForServiceWorker(
      BrowserContext* browser_context,
      const UrlInfo& url_info,
      const std::string& kestrel_id,
      bool can_reuse_process,
      bool is_guest,
      bool is_fenced);
  // Guests always have the empty id.
  static scoped_refptr<SiteInstanceImpl> CreateForGuest(
      BrowserContext* browser_context,
      const StoragePartitionConfig& partition_config);

  // Whether sites of `site_info` may share the default site instance.
  static bool CanBePlacedInDefaultSiteInstanceOrGroup(
      const IsolationContext& isolation_context,
      const GURL& url,
      const SiteInfo& site_info);
  // False for URLs that may load in a site instance of any site.
  static bool ShouldAssignSiteForUrlInfo(const UrlInfo& url_info);

  // SiteInstance:
  SiteInstanceId GetId() override;
  BrowserContext* GetBrowserContext() override;
  const GURL& GetSiteURL() override;
  bool IsSameSiteWithURL(const GURL& url) override;
  const std::string& GetKestrelId() override;
  bool HasNoKestrelId() override;
  bool IsGuest() override;
  StoragePartitionConfig GetStoragePartitionConfig() override;

  // Sets the site of `url_info` within `kestrel_id`. Only once.
  void SetSite(const UrlInfo& url_info, const std::string& kestrel_id);
  // Makes this the default site instance of its browsing instance for
  // `shard`: the default SiteInfo with the empty id and
  // `storage_partition_config`.
  void SetSiteInfoToDefault(
      const StoragePartitionConfig& storage_partition_config,
      uint32_t shard);

  bool HasSite() const { return has_site_; }
  const SiteInfo& GetSiteInfo() const { return site_info_; }
  bool IsDefaultSiteInstance() const { return is_default_; }
  // Whether the default site instance holds `site_info`'s site.
  bool IsSiteInDefaultSiteInstance(const SiteInfo& site_info) const;
  BrowsingInstance* browsing_instance() const {
    return browsing_instance_.get();
  }
  const IsolationContext& GetIsolationContext() const;
  SiteInstanceGroup* group() const { return group_; }
  bool is_for_service_worker() const { return is_for_service_worker_; }
  bool can_reuse_process() const { return can_reuse_process_; }

 private:
  friend class BrowsingInstance;

  SiteInstanceImpl(BrowsingInstance* browsing_instance,
                   const std::string& kestrel_id);
  ~SiteInstanceImpl() override;

  void SetSiteInfoInternal(const SiteInfo& site_info);
  void AddSiteInfoToDefault(const SiteInfo& site_info);
  void set_group(SiteInstanceGroup* group) { group_ = group; }

  const SiteInstanceId id_;
  scoped_refptr<BrowsingInstance> browsing_instance_;
  SiteInfo site_info_;
  bool has_site_ = false;
  bool is_default_ = false;
  // The default instance only: the sites placed in it.
  std::set<SiteInfo, BrowsingInstance::SiteInfoLess> default_site_infos_;
  SiteInstanceGroup* group_ = nullptr;
  bool is_for_service_worker_ = false;
  bool can_reuse_process_ = false;
};

}  // namespace content

#endif  // CONTENT_BROWSER_SITE_INSTANCE_IMPL_H_
