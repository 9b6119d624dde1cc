/*
 * Decides which site instance a navigation belongs to and commits it there. The decision is first
 * expressed as a descriptor, then turned into a real instance, which is given the destination's
 * site if it has none and the URL calls for one. Committing compares that instance with the
 * current one: if they differ, the child frames are dropped and the frame host is replaced,
 * otherwise the host is reused. Init() has to run before either step, since both read the current
 * frame host.
 */
#include "content/browser/renderer_host/render_frame_host_manager.h"

#include <utility>

#include "base/check.h"
#include "base/feature_list.h"
#include "content/browser/isolation_context.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/navigation_request.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/site_info.h"
#include "content/common/features.h"
#include "content/public/browser/render_process_host.h"

namespace content {

// The destination stays default-constructed here, since an existing instance needs no lookup.
RenderFrameHostManager::SiteInstanceDescriptor::SiteInstanceDescriptor(
    scoped_refptr<SiteInstanceImpl> existing)
    : existing_site_instance(std::move(existing)),
      relation(Relation::kExisting) {}

// Leaves the existing instance null, so `relation` should be kRelated or kUnrelated; with
// kExisting the conversion would return null.
RenderFrameHostManager::SiteInstanceDescriptor::SiteInstanceDescriptor(
    const UrlInfo& dest_url_info,
    Relation relation)
    : dest_url_info(dest_url_info), relation(relation) {}

RenderFrameHostManager::SiteInstanceDescriptor::SiteInstanceDescriptor(
    const SiteInstanceDescriptor&) = default;
RenderFrameHostManager::SiteInstanceDescriptor::~SiteInstanceDescriptor() =
    default;

RenderFrameHostManager::RenderFrameHostManager(FrameTreeNode* frame_tree_node)
    : frame_tree_node_(frame_tree_node) {}

RenderFrameHostManager::~RenderFrameHostManager() = default;

void RenderFrameHostManager::Init(SiteInstanceImpl* site_instance) {
  // Init() only supplies the first host; later replacements come from CommitNavigation().
  DCHECK(!current_frame_host_);
  current_frame_host_ =
      std::make_unique<RenderFrameHostImpl>(site_instance, frame_tree_node_);
}

scoped_refptr<SiteInstanceImpl>
RenderFrameHostManager::GetSiteInstanceForNavigation(
    NavigationRequest* request) {
  // Used both for the decision and for the conversion, so related and unrelated instances are
  // derived from the same starting point.
  SiteInstanceImpl* current_instance = current_frame_host_->GetSiteInstance();
  const UrlInfo dest_url_info = request->BuildNavigationUrlInfo();
  scoped_refptr<SiteInstanceImpl> site_instance = ConvertToSiteInstance(
      DetermineSiteInstanceForURL(dest_url_info, current_instance,
                                  request->candidate_site_instance(),
                                  request->is_browser_initiated()),
      current_instance);
  // An instance that already has a site keeps it. For a URL that should not assign one, the
  // instance stays without a site and can still take a later destination.
  if (!site_instance->HasSite() &&
      SiteInstanceImpl::ShouldAssignSiteForUrlInfo(dest_url_info)) {
    site_instance->ConvertToDefaultOrSetSite(dest_url_info);
  }
  return site_instance;
}

RenderFrameHostImpl* RenderFrameHostManager::CommitNavigation(
    NavigationRequest* request) {
  // The local reference keeps the chosen instance alive while the old frame host is torn down.
  scoped_refptr<SiteInstanceImpl> site_instance =
      GetSiteInstanceForNavigation(request);
  if (site_instance.get() != current_frame_host_->GetSiteInstance()) {
    // The subframes hang from the frame host being replaced.
    frame_tree_node_->ResetChildren();
    // The new host is built before the assignment destroys the old one, whose destructor then
    // takes its site out of its process's frame count.
    current_frame_host_ = std::make_unique<RenderFrameHostImpl>(
        site_instance.get(), frame_tree_node_);
  }
  // Fetched after the possible swap, so the process marked as used is the one the navigation
  // commits in.
  RenderProcessHost* process = current_frame_host_->GetProcess();
  process->SetIsUsed();
  current_frame_host_->SetLastCommittedUrl(request->GetURL());
  // Built again rather than reused from the decision, so it reflects the frame host that is now
  // current.
  current_frame_host_->SetLastCommittedSiteInfo(
      request->BuildNavigationUrlInfo());
  return current_frame_host_.get();
}

// The checks run from most to least specific and the first match wins: the suggested instance,
// then the subframe rules, then the reasons for a main frame to leave its browsing instance, then
// reuse of an instance without a site. What remains becomes a related lookup. Moving a check
// changes which instance wins where several would apply.
RenderFrameHostManager::SiteInstanceDescriptor
RenderFrameHostManager::DetermineSiteInstanceForURL(
    const UrlInfo& dest_url_info,
    SiteInstanceImpl* current_instance,
    SiteInstanceImpl* candidate,
    bool is_browser_initiated) {
  // A suggested instance that gives exactly the destination's SiteInfo,
  // within its own id.
  if (candidate && candidate->DoesSiteInfoForUrlMatch(dest_url_info)) {
    return SiteInstanceDescriptor(candidate);
  }

  if (!frame_tree_node_->IsMainFrame()) {
    // Subframes stay in their browsing instance: a sandboxed one in the
    // parent's sandboxed instance, a site that may share the parent's
    // default site instance in that one.
    SiteInstanceImpl* parent_instance =
        frame_tree_node_->parent()->GetSiteInstance();
    // A sandboxed frame under a default site instance skips this branch and is handled by the
    // checks below.
    if (dest_url_info.is_sandboxed &&
        !parent_instance->IsDefaultSiteInstance()) {
      return SiteInstanceDescriptor(
          parent_instance->GetCompatibleSandboxedSiteInstance(dest_url_info));
    }
    if (!base::FeatureList::IsEnabled(features::kDefaultSiteInstanceGroups) &&
        parent_instance->IsDefaultSiteInstance()) {
      // Computed in the parent's isolation context with the parent's id, because the question is
      // whether the URL may share that very instance.
      const SiteInfo dest_site_info =
          SiteInfo::Create(parent_instance->GetIsolationContext(),
                           dest_url_info, parent_instance->GetKestrelId());
      if (SiteInstanceImpl::CanBePlacedInDefaultSiteInstanceOrGroup(
              parent_instance->GetIsolationContext(), dest_url_info.url,
              dest_site_info)) {
        return SiteInstanceDescriptor(parent_instance);
      }
    }
    // Reached by a sandboxed or ordinary subframe that no rule above placed; the browsing instance
    // then finds or makes an instance for the URL.
    return SiteInstanceDescriptor(dest_url_info,
                                  SiteInstanceDescriptor::Relation::kRelated);
  }

  // A main frame leaves its browsing instance for a cross-origin isolation
  // the current one does not have, for a site isolated since it started,
  // for other process flags, and on a cross-site navigation the browser
  // started.
  const bool cross_site =
      current_instance->HasSite() &&
      !current_instance->IsSameSiteWithUrlInfo(dest_url_info);
  // Any one reason is enough. Take a main frame on site A going to site B, with the first three
  // reasons false: started by the browser, it swaps and becomes kUnrelated; started by the page,
  // it does not swap and ends as kRelated. A current instance without a site never counts as
  // cross-site, so a fresh frame's first navigation does not swap for that reason.
  const bool swap = !WebExposedIsolationInfo::AreCompatible(
                        dest_url_info.web_exposed_isolation_info,
                        current_instance->GetWebExposedIsolationInfo()) ||
                    ShouldSwapBrowsingInstancesForDynamicIsolation(
                        current_instance, dest_url_info) ||
                    HasDifferentProcessFlags(current_instance, dest_url_info) ||
                    (is_browser_initiated && cross_site);
  if (swap) {
    return SiteInstanceDescriptor(dest_url_info,
                                  SiteInstanceDescriptor::Relation::kUnrelated);
  }
  // An instance without a site takes the destination.
  if (!current_instance->HasSite() &&
      current_instance->IsSuitableForUrlInfo(dest_url_info)) {
    // Reuse keeps the current frame host, because CommitNavigation() then sees the same instance.
    return SiteInstanceDescriptor(current_instance);
  }
  return SiteInstanceDescriptor(dest_url_info,
                                SiteInstanceDescriptor::Relation::kRelated);
}

// Only the kUnrelated case starts a new browsing instance. It copies the guest, fenced and fixed
// partition settings and the id from the current instance, so leaving the browsing instance does
// not lose them.
scoped_refptr<SiteInstanceImpl> RenderFrameHostManager::ConvertToSiteInstance(
    const SiteInstanceDescriptor& descriptor,
    SiteInstanceImpl* current_instance) {
  switch (descriptor.relation) {
    case SiteInstanceDescriptor::Relation::kExisting:
      return descriptor.existing_site_instance;
    case SiteInstanceDescriptor::Relation::kRelated:
      // The lookup allows the default instance, so sites that need no process of their own may end
      // up sharing one.
      return current_instance->browsing_instance()->GetSiteInstanceForUrlInfo(
          descriptor.dest_url_info, current_instance->GetKestrelId(),
          /*group=*/nullptr, /*allow_default_instance=*/true);
    case SiteInstanceDescriptor::Relation::kUnrelated:
      return SiteInstanceImpl::CreateForUrlInfo(
          current_instance->GetBrowserContext(), descriptor.dest_url_info,
          current_instance->IsGuest(),
          current_instance->GetIsolationContext().is_fenced(),
          current_instance->IsFixedStoragePartition(),
          current_instance->GetKestrelId());
  }
  // Not reached for the three declared relations, each of which returns above.
  return nullptr;
}

// Asks the same question in two isolation contexts, the current browsing instance's and a newly
// made one, and reports true only if the answers go from no to yes. If B became isolated after
// this browsing instance started, the current context says no and the new one says yes, so the
// frame swaps.
bool RenderFrameHostManager::ShouldSwapBrowsingInstancesForDynamicIsolation(
    SiteInstanceImpl* current_instance,
    const UrlInfo& dest_url_info) {
  const std::string& kestrel_id = current_instance->GetKestrelId();
  const IsolationContext& current_context =
      current_instance->GetIsolationContext();
  const SiteInfo dest_site_info =
      SiteInfo::Create(current_context, dest_url_info, kestrel_id);
  // The current browsing instance can already give the destination its own process, so isolation
  // is no reason to leave.
  if (dest_site_info.RequiresDedicatedProcess(current_context)) {
    return false;
  }
  // Made from the browser context and id rather than from the browsing instance, so it stands for
  // one created now. The id is the same as in the first check, which leaves the context as the
  // only difference between the two results.
  const IsolationContext future_context(current_instance->GetBrowserContext(),
                                        kestrel_id);
  const SiteInfo future_dest_site_info =
      SiteInfo::Create(future_context, dest_url_info, kestrel_id);
  return future_dest_site_info.RequiresDedicatedProcess(future_context);
}

bool RenderFrameHostManager::HasDifferentProcessFlags(
    SiteInstanceImpl* current_instance,
    const UrlInfo& dest_url_info) {
  // Without a site there are no settled flags to differ from, so an unassigned instance never
  // causes a swap here. The same holds while the feature is off.
  if (!base::FeatureList::IsEnabled(
          features::kSwapBrowsingInstancesForDifferentProcessFlags) ||
      !current_instance->HasSite()) {
    return false;
  }
  // Only the flags are compared, so the id does not matter here.
  const SiteInfo dest_site_info =
      SiteInfo::Create(IsolationContext(current_instance->GetBrowserContext(),
                                        /*kestrel_id=*/std::string()),
                       dest_url_info, /*kestrel_id=*/std::string());
  return dest_site_info.is_jit_disabled() !=
         current_instance->GetSiteInfo().is_jit_disabled();
}

}  // namespace content
