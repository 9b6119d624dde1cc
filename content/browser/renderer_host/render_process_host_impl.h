#ifndef CONTENT_BROWSER_RENDERER_HOST_RENDER_PROCESS_HOST_IMPL_H_
#define CONTENT_BROWSER_RENDERER_HOST_RENDER_PROCESS_HOST_IMPL_H_

#include <map>
#include <memory>

#include "content/browser/browsing_instance.h"
#include "content/browser/site_info.h"
#include "content/public/browser/render_process_host.h"

namespace content {

class BrowserContext;
class IsolationContext;
class RenderProcessHostFactory;
class SiteInstanceImpl;
class StoragePartition;
class StoragePartitionImpl;

// How a site instance got its process, as recorded in
// "BrowserRenderProcessHost.SiteInstanceRenderProcessAssignment".
enum class SiteInstanceProcessAssignment {
  UNKNOWN = 0,
  REUSED_EXISTING_PROCESS = 1,
  USED_SPARE_PROCESS = 2,
  CREATED_NEW_PROCESS = 3,
  kMaxValue = CREATED_NEW_PROCESS,
};

class RenderProcessHostImpl : public RenderProcessHost {
 public:
  // A host of `browser_context` serving `storage_partition` (null for
  // none), not initialised yet.
  RenderProcessHostImpl(BrowserContext* browser_context,
                        StoragePartitionImpl* storage_partition);
  RenderProcessHostImpl(const RenderProcessHostImpl&) = delete;
  RenderProcessHostImpl& operator=(const RenderProcessHostImpl&) = delete;
  ~RenderProcessHostImpl() override;

  // The process for `site_instance`, in this order: a process of the same
  // site where the instance's reuse policy allows it, a process that
  // started for a service worker of the site and serves no page yet, the
  // spare, a new one.
  static RenderProcessHost* GetProcessHostForSiteInstance(
      SiteInstanceImpl* site_instance);
  // A new host for `site_instance` (null for the spare, with `is_spare`) in
  // the site instance's partition, or the test factory's. Before the host
  // is made, the partition is stamped with the site instance's partition
  // id; a stamp or a domain that disagrees with the id is reported.
  static RenderProcessHost* CreateRenderProcessHost(
      BrowserContext* browser_context,
      SiteInstanceImpl* site_instance,
      bool is_spare);
  // Whether `host` may serve pages of `site_info`: same browser context
  // and partition, and a lock that is unset or fits.
  static bool IsSuitableHost(RenderProcessHost* host,
                             const IsolationContext& isolation_context,
                             const SiteInfo& site_info);

  // Frames that committed a page of `site_info` in `host`, for the reuse
  // policies that look for them.
  static void AddFrameWithSite(RenderProcessHost* host,
                               const SiteInfo& site_info);
  static void RemoveFrameWithSite(RenderProcessHost* host,
                                  const SiteInfo& site_info);
  // The one process of a site under process-per-site.
  static void RegisterSoleProcessHostForSite(RenderProcessHost* host,
                                             SiteInstanceImpl* site_instance);

  static void set_render_process_host_factory_for_testing(
      RenderProcessHostFactory* factory);
  static RenderProcessHostFactory*
  get_render_process_host_factory_for_testing();
  // Makes the reuse step of GetProcessHostForSiteInstance() pick `host`
  // (null: nobody) for every site instance, suitable or not, as long as the
  // host lives.
  static void SetProcessForReuseForTesting(RenderProcessHost* host);

  bool HostsFramesWithSite(const SiteInfo& site_info) const;
  // The process is gone; Init() starts it again.
  void ProcessDied();
  bool InSameStoragePartition(StoragePartition* partition) const;
  int keep_alive_ref_count() const { return keep_alive_ref_count_; }

  // RenderProcessHost:
  int GetID() const override;
  BrowserContext* GetBrowserContext() const override;
  StoragePartition* GetStoragePartition() const override;
  bool Init() override;
  bool IsInitializedAndNotDead() const override;
  bool IsUnused() const override;
  void SetIsUsed() override;
  void IncrementKeepAliveRefCount() override;
  void DecrementKeepAliveRefCount() override;
  void Cleanup() override;

 private:
  friend class RenderProcessHost;

  using SiteCounts = std::map<SiteInfo, int, BrowsingInstance::SiteInfoLess>;

  // Writes `site_instance`'s partition id as `partition`'s stamp, after
  // reporting or logging what the new stamp breaks or clears.
  static void StampPartition(StoragePartitionImpl* partition,
                             SiteInstanceImpl* site_instance,
                             bool is_spare);

  const int id_;
  BrowserContext* const browser_context_;
  StoragePartitionImpl* const storage_partition_;
  bool is_initialized_ = false;
  bool is_dead_ = false;
  bool is_unused_ = true;
  int keep_alive_ref_count_ = 0;
  // Committed frames per site.
  SiteCounts frames_with_site_;
};

// A site instance's partition id names another partition than the one its
// SiteInfo maps to (`partition`), or `partition` is stamped with another
// id. Logs, keys and dumps the break and returns; nothing is changed.
void KestrelReportSiteInstancePartitionIdMismatch(
    SiteInstanceImpl* site_instance,
    StoragePartitionImpl* partition,
    bool is_spare);

// The process chosen for `site_instance` lies outside the site instance's
// partition `expected` (null when that partition does not exist). Logs,
// keys and dumps the break and returns; nothing is changed.
void KestrelReportProcessOutsideSiteInstancePartition(
    RenderProcessHost* host,
    StoragePartition* expected,
    SiteInstanceImpl* site_instance);

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_RENDER_PROCESS_HOST_IMPL_H_
