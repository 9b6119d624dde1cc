/*
 * Answers whether a URL may be prefetched, through a chain of checks in which the first failure
 * decides: scheme, host, the referring frame's partition, the partition the URL maps to under the
 * container's id, then service workers. A check that answers runs the one-shot callback and
 * returns at once, so it can't run twice.
 */
#include "content/browser/preloading/prefetch/prefetch_service.h"

#include <utility>

#include "content/browser/preloading/prefetch/prefetch_container.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/render_process_host.h"
#include "url/origin.h"

namespace content {

PrefetchService::PrefetchService(BrowserContext* browser_context)
    : browser_context_(browser_context) {}

PrefetchService::~PrefetchService() = default;

void PrefetchService::CheckEligibility(CheckEligibilityParams params) {
  const GURL& url = params.url;
  if (!url.SchemeIsHTTPOrHTTPS()) {
    std::move(params.callback)
        .Run(PreloadingEligibility::kSchemeIsNotHttpOrHttps);
    return;
  }
  // A host without a dot, such as localhost, is refused here; a.test passes.
  if (url.host().empty() || url.host().find('.') == std::string::npos) {
    std::move(params.callback).Run(PreloadingEligibility::kHostIsNonUnique);
    return;
  }

  StoragePartition* default_partition =
      browser_context_->GetDefaultStoragePartition();

  // The frame that referred to the prefetch serves another partition.
  if (const PrefetchContainer* container = params.prefetch_container.get()) {
    // The frame is held weakly: with none, or one already gone, the URL and the container's id
    // decide.
    if (RenderFrameHostImpl* referrer =
            container->request().referring_render_frame_host.get()) {
      if (referrer->GetProcess()->GetStoragePartition() != default_partition) {
        std::move(params.callback)
            .Run(PreloadingEligibility::kNonDefaultStoragePartition);
        return;
      }
    }
  }

  PrefetchContainer* container = params.prefetch_container.get();
  if (!container) {
    return;
  }

  // Only the default partition is prefetched into; a tab's partition id
  // places the URL elsewhere (or nowhere yet).
  StoragePartition* partition = browser_context_->GetStoragePartitionForUrl(
      url, container->kestrel_id(), /*can_create=*/false);
  // Any result but the default partition is refused, a lookup that found none included.
  if (partition != default_partition) {
    std::move(params.callback)
        .Run(PreloadingEligibility::kNonDefaultStoragePartition);
    return;
  }

  // The URL is known to map to the default partition by now, so this is the context whose
  // registrations count for it.
  if (static_cast<StoragePartitionImpl*>(default_partition)
          ->GetServiceWorkerContext()
          ->MaybeHasRegistrationForOrigin(url::Origin::Create(url))) {
    std::move(params.callback)
        .Run(PreloadingEligibility::kUserHasServiceWorker);
    return;
  }
  std::move(params.callback).Run(PreloadingEligibility::kEligible);
}

}  // namespace content
