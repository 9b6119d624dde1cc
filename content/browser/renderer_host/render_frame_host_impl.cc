/*
 * Ties a frame to one site instance and keeps the renderer process's per-site frame count in step
 * with what the frame has committed. A commit removes the old site from the count before adding
 * the new one, and destruction removes the last one. The stored SiteInfo is the record of what was
 * counted, so it must change only together with the count. An empty site URL means that nothing
 * was counted.
 */
#include "content/browser/renderer_host/render_frame_host_impl.h"

#include "base/check.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/url_info.h"

namespace content {

RenderFrameHostImpl::RenderFrameHostImpl(SiteInstanceImpl* site_instance,
                                         FrameTreeNode* frame_tree_node)
    : site_instance_(site_instance),
      frame_tree_node_(frame_tree_node),
      last_committed_url_derived_site_info_(
          SiteInfo::CreateForContext(site_instance->GetBrowserContext(),
                                     site_instance->GetKestrelId())) {
  DCHECK(site_instance_);
}

// The HasProcess() test keeps destruction from starting a process merely to lower a count in it.
RenderFrameHostImpl::~RenderFrameHostImpl() {
  if (!last_committed_url_derived_site_info_.site_url().is_empty() &&
      site_instance_->HasProcess()) {
    RenderProcessHostImpl::RemoveFrameWithSite(
        site_instance_->GetProcess(), last_committed_url_derived_site_info_);
  }
}

RenderFrameHostImpl* RenderFrameHostImpl::GetParent() const {
  return frame_tree_node_->parent();
}

// Goes through the root node's current frame host, so the result can change after the main frame
// commits elsewhere.
RenderFrameHostImpl* RenderFrameHostImpl::GetMainFrame() {
  return frame_tree_node_->root()->current_frame_host();
}

RenderProcessHost* RenderFrameHostImpl::GetProcess() {
  return site_instance_->GetOrCreateProcess();
}

void RenderFrameHostImpl::SetLastCommittedSiteInfo(const UrlInfo& url_info) {
  BrowserContext* browser_context = site_instance_->GetBrowserContext();
  const std::string& kestrel_id = site_instance_->GetKestrelId();
  // An empty URL has no site to derive, so it gets the context's placeholder, built with the same
  // id.
  SiteInfo site_info =
      url_info.url.is_empty()
          ? SiteInfo::CreateForContext(browser_context, kestrel_id)
          : SiteInfo::Create(site_instance_->GetIsolationContext(), url_info,
                             kestrel_id);
  // The frame is already counted under this principal, so the count and the stored value both
  // stay. Going from an uncounted state to A, A again and then B adds A, does nothing, then
  // removes A and adds B.
  if (last_committed_url_derived_site_info_.IsSamePrincipalWith(site_info)) {
    return;
  }
  // The removal needs the old SiteInfo, so it has to come before the assignment below.
  if (!last_committed_url_derived_site_info_.site_url().is_empty()) {
    RenderProcessHostImpl::RemoveFrameWithSite(
        GetProcess(), last_committed_url_derived_site_info_);
  }
  last_committed_url_derived_site_info_ = std::move(site_info);
  if (!last_committed_url_derived_site_info_.site_url().is_empty()) {
    RenderProcessHostImpl::AddFrameWithSite(
        GetProcess(), last_committed_url_derived_site_info_);
  }
}

}  // namespace content
