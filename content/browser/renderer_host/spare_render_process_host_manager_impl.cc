/*
 * Holds one started renderer host in a single slot, spare_, until a fitting site instance asks for
 * a process. WarmupSpare() fills the slot, MaybeTakeSpare() moves the host out to its caller, and
 * the cleanup methods empty the slot and call Cleanup() on the host. OnHostDestroyed() clears the
 * slot when the spare goes by another path, so no dangling pointer stays behind.
 */
#include "content/browser/renderer_host/spare_render_process_host_manager_impl.h"

#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/site_instance_impl.h"

namespace content {

// static
SpareRenderProcessHostManagerImpl& SpareRenderProcessHostManagerImpl::Get() {
  static SpareRenderProcessHostManagerImpl* manager =
      new SpareRenderProcessHostManagerImpl();
  return *manager;
}

void SpareRenderProcessHostManagerImpl::WarmupSpare(
    BrowserContext* browser_context) {
  if (spare_ && spare_->GetBrowserContext() == browser_context) {
    return;
  }
  CleanupSpare();
  RenderProcessHost* spare = RenderProcessHostImpl::CreateRenderProcessHost(
      browser_context, /*site_instance=*/nullptr, /*is_spare=*/true);
  spare->Init();
  spare_ = spare;
}

RenderProcessHost* SpareRenderProcessHostManagerImpl::MaybeTakeSpare(
    BrowserContext* browser_context,
    SiteInstanceImpl* site_instance) {
  // The spare may have died while it waited, so being alive is tested here and not only at warmup.
  if (!spare_ || spare_->GetBrowserContext() != browser_context ||
      !spare_->IsInitializedAndNotDead() ||
      !RenderProcessHostImpl::IsSuitableHost(
          spare_, site_instance->GetIsolationContext(),
          site_instance->GetSiteInfo())) {
    return nullptr;
  }
  RenderProcessHost* spare = spare_;
  spare_ = nullptr;
  return spare;
}

void SpareRenderProcessHostManagerImpl::CleanupSpare() {
  RenderProcessHost* spare = spare_;
  // The slot is emptied before Cleanup() runs, so a call back into OnHostDestroyed() from there
  // finds nothing to clear.
  spare_ = nullptr;
  if (spare) {
    spare->Cleanup();
  }
}

void SpareRenderProcessHostManagerImpl::CleanupSpareForBrowserContext(
    BrowserContext* browser_context) {
  if (spare_ && spare_->GetBrowserContext() == browser_context) {
    CleanupSpare();
  }
}

void SpareRenderProcessHostManagerImpl::OnHostDestroyed(
    RenderProcessHost* host) {
  if (spare_ == host) {
    spare_ = nullptr;
  }
}

}  // namespace content
