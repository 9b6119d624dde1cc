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
class RenderProcessHost;
class SiteInstanceGroup;
enum class SiteInstanceProcessAssignment;
struct UrlInfo;

class SiteInstanceImpl : public SiteInstance {
 public:
  // Which existing process the instance may take before a new one.
  enum class ProcessReusePolicy {
    // The one process of its site.
    PROCESS_PER_SITE = 0,
    // A process that holds a frame of its site.
    REUSE_PENDING_OR_COMMITTED_SITE_SUBFRAME = 1,
    REUSE_PENDING_OR_COMMITTED_SITE_WORKER = 2,
    DEFAULT = 3,
    kMaxValue = DEFAULT,
  };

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

  // The instance's process, chosen on first use and then locked to what
  // the instance holds.
  RenderProcessHost* GetOrCreateProcess();
  // Null before GetOrCreateProcess().
  RenderProcessHost* GetProcess() const { return process_; }
  bool HasProcess() const { return process_ != nullptr; }
  // Locks the process to the site, or to any site of the partition when
  // the site needs no process of its own.
  void LockProcessIfNeeded();
  ProcessReusePolicy process_reuse_policy() const {
    return process_reuse_policy_;
  }
  void set_process_reuse_policy(ProcessReusePolicy policy) {
    process_reuse_policy_ = policy;
  }
  SiteInstanceProcessAssignment process_assignment() const {
    return process_assignment_;
  }
  void set_process_assignment(SiteInstanceProcessAssignment assignment) {
    process_assignment_ = assignment;
  }

  // Whether the instance may load `url_info` as it is.
  bool IsSuitableForUrlInfo(const UrlInfo& url_info);
  // The SiteInfo `url_info` gets from this instance: in its browsing
  // instance when `is_related`, else with its isolation in a new one.
  SiteInfo DeriveSiteInfo(const UrlInfo& url_info, bool is_related);
  // Whether `url_info` would give exactly this instance's SiteInfo.
  bool DoesSiteInfoForUrlMatch(const UrlInfo& url_info);
  bool IsSameSiteWithUrlInfo(const UrlInfo& url_info);
  // Sets the site, or makes this the default site instance when the site
  // may share it and there is none yet.
  void ConvertToDefaultOrSetSite(const UrlInfo& url_info);
  scoped_refptr<SiteInstanceImpl> GetRelatedSiteInstance(const GURL& url);
  // Needs a group.
  scoped_refptr<SiteInstanceImpl> GetGroupRelatedSiteInstance(
      const UrlInfo& url_info);
  // The instance of a sandboxed frame: in this partition's configuration,
  // with the empty id.
  scoped_refptr<SiteInstanceImpl> GetCompatibleSandboxedSiteInstance(
      const UrlInfo& url_info);
  bool IsFixedStoragePartition() const {
    return browsing_instance_->is_fixed_storage_partition();
  }
  const WebExposedIsolationInfo& GetWebExposedIsolationInfo() const {
    return browsing_instance_->web_exposed_isolation_info();
  }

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
  RenderProcessHost* process_ = nullptr;
  ProcessReusePolicy process_reuse_policy_ = ProcessReusePolicy::DEFAULT;
  SiteInstanceProcessAssignment process_assignment_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_SITE_INSTANCE_IMPL_H_
