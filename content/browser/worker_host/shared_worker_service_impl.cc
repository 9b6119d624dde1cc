#include "content/browser/worker_host/shared_worker_service_impl.h"

#include <string>

#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/url_info.h"
#include "content/browser/web_exposed_isolation_info.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/common/content_client.h"
#include "url/origin.h"

namespace content {

SharedWorkerServiceImpl::SharedWorkerServiceImpl() = default;

SharedWorkerServiceImpl::~SharedWorkerServiceImpl() = default;

SharedWorkerHost* SharedWorkerServiceImpl::CreateWorker(
    RenderFrameHostImpl& creator,
    const SharedWorkerInstance& instance) {
  SiteInstanceImpl* creator_site_instance = creator.GetSiteInstance();
  BrowserContext* browser_context = creator_site_instance->GetBrowserContext();
  const std::string& kestrel_id = creator_site_instance->GetKestrelId();

  // A creator instance that holds no one site of its own (it has none yet,
  // or it is the default instance that many sites share) gives the worker a
  // site instance for the worker's own site; any other creator instance
  // already is the worker's site and is used as it is.
  scoped_refptr<SiteInstanceImpl> site_instance;
  if (!creator_site_instance->HasSite() ||
      creator_site_instance->IsDefaultSiteInstance()) {
    const bool application =
        GetContentClient()->browser()->ShouldUrlUseApplicationIsolationLevel(
            browser_context, instance.url);
    UrlInfo url_info(instance.url);
    url_info.storage_partition_config =
        creator_site_instance->GetStoragePartitionConfig();
    url_info.web_exposed_isolation_info =
        application ? WebExposedIsolationInfo::CreateIsolatedApplication(
                          url::Origin::Create(instance.url), kestrel_id)
                    : WebExposedIsolationInfo::CreateNonIsolated();
    site_instance = SiteInstanceImpl::CreateForUrlInfo(
        browser_context, url_info, creator_site_instance->IsGuest(),
        /*is_fenced=*/false, creator_site_instance->IsFixedStoragePartition(),
        kestrel_id);
  } else {
    site_instance = creator_site_instance;
  }
  site_instance->GetOrCreateProcess();

  worker_hosts_.push_back(
      std::make_unique<SharedWorkerHost>(instance, std::move(site_instance)));
  return worker_hosts_.back().get();
}

}  // namespace content
