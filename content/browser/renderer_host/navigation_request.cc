/*
 * Computes what a navigation's destination looks like to the site model and keeps that answer
 * current across redirects. StartNavigation() has to come first: it pins the frame's current site
 * instance, whose isolation context and id are then used for the SiteInfo of the first URL and of
 * each redirect. Both steps go through BuildNavigationUrlInfo(), which reads the current URL, so
 * the URL must be updated before the SiteInfo is computed.
 */
#include "content/browser/renderer_host/navigation_request.h"

#include <utility>

#include "base/check.h"
#include "base/metrics/histogram_functions.h"
#include "base/time/time.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/common/content_client.h"
#include "url/origin.h"

namespace content {
namespace {

// Looked up afresh on each call, so the answer changes once the frame has committed in another
// site instance.
SiteInstanceImpl* CurrentSiteInstance(FrameTreeNode* frame_tree_node) {
  return frame_tree_node->current_frame_host()->GetSiteInstance();
}

}  // namespace

// Until StartNavigation() runs, the SiteInfo is a placeholder for the browser context and id, not
// derived from the URL.
NavigationRequest::NavigationRequest(FrameTreeNode* frame_tree_node,
                                     Params params)
    : frame_tree_node_(frame_tree_node),
      url_(std::move(params.url)),
      is_browser_initiated_(params.is_browser_initiated),
      is_cross_origin_isolated_(params.is_cross_origin_isolated),
      is_sandboxed_(params.is_sandboxed),
      candidate_site_instance_(std::move(params.candidate_site_instance)),
      site_info_(SiteInfo::CreateForContext(
          CurrentSiteInstance(frame_tree_node)->GetBrowserContext(),
          CurrentSiteInstance(frame_tree_node)->GetKestrelId())) {}

NavigationRequest::~NavigationRequest() = default;

void NavigationRequest::StartNavigation() {
  // The reference keeps this instance alive even if the frame moves to another one, so redirects
  // are still judged in the context the navigation started in.
  starting_site_instance_ = CurrentSiteInstance(frame_tree_node_);
  site_info_ = SiteInfo::Create(starting_site_instance_->GetIsolationContext(),
                                BuildNavigationUrlInfo(),
                                starting_site_instance_->GetKestrelId());
  is_fast_fetch_eligible_ = CheckFastFetchEligibility();
}

bool NavigationRequest::OnRequestRedirected(const GURL& new_url) {
  // The starting instance is dereferenced below, so a redirect before StartNavigation() is a
  // caller error.
  DCHECK(starting_site_instance_);
  url_ = new_url;
  SiteInfo new_site_info = SiteInfo::Create(
      starting_site_instance_->GetIsolationContext(), BuildNavigationUrlInfo(),
      starting_site_instance_->GetKestrelId());
  // The comparison is with the previous hop, not with the first URL. If A and B have different
  // principals, the redirects A to B and then B to B return true and then false. It has to run
  // before the move below replaces the old value.
  const bool principal_changed = !new_site_info.IsSamePrincipalWith(site_info_);
  site_info_ = std::move(new_site_info);
  return principal_changed;
}

UrlInfo NavigationRequest::BuildNavigationUrlInfo() const {
  UrlInfo url_info(url_);
  url_info.origin = url::Origin::Create(url_);
  url_info.is_sandboxed = is_sandboxed_;
  SiteInstanceImpl* current_instance = CurrentSiteInstance(frame_tree_node_);
  if (!frame_tree_node_->IsMainFrame()) {
    // A subframe shares its main frame's isolation, id included.
    url_info.web_exposed_isolation_info =
        CurrentSiteInstance(frame_tree_node_->root())
            ->GetWebExposedIsolationInfo();
  } else if (is_cross_origin_isolated_) {
    // Isolation applies to a main frame's own origin, and the id of the current instance is
    // carried into it, so the result is tied to both.
    BrowserContext* browser_context = current_instance->GetBrowserContext();
    const url::Origin origin = url::Origin::Create(url_);
    const std::string& kestrel_id = current_instance->GetKestrelId();
    // The embedder decides per URL between the application level and plain isolation; both are
    // built from the same origin and id.
    url_info.web_exposed_isolation_info =
        GetContentClient()->browser()->ShouldUrlUseApplicationIsolationLevel(
            browser_context, url_)
            ? WebExposedIsolationInfo::CreateIsolatedApplication(origin,
                                                                 kestrel_id)
            : WebExposedIsolationInfo::CreateIsolated(origin, kestrel_id);
  } else {
    url_info.web_exposed_isolation_info =
        WebExposedIsolationInfo::CreateNonIsolated();
  }
  return url_info;
}

// The result is the negation of a registration lookup: an origin that may have a service worker
// gives false, because that worker might have to handle the request.
bool NavigationRequest::CheckFastFetchEligibility() const {
  const base::TimeTicks start = base::TimeTicks::Now();
  SiteInstanceImpl* site_instance = CurrentSiteInstance(frame_tree_node_);
  BrowserContext* browser_context = site_instance->GetBrowserContext();
  // An instance with a fixed partition keeps it whatever the URL is. Otherwise the partition
  // follows from the destination URL and the instance's id, so the lookup is made where that URL's
  // service workers would be registered.
  const StoragePartitionConfig config =
      site_instance->IsFixedStoragePartition()
          ? site_instance->GetSiteInfo().storage_partition_config()
          : SiteInfo::GetStoragePartitionConfigForUrl(
                browser_context, url_, site_instance->GetKestrelId());
  // Creation is allowed, so this const check can bring a partition into being as a side effect.
  auto* partition = static_cast<StoragePartitionImpl*>(
      browser_context->GetStoragePartition(config, /*can_create=*/true));
  const bool eligible =
      !partition->GetServiceWorkerContext()->MaybeHasRegistrationForOrigin(
          url::Origin::Create(url_));
  // The measured time covers choosing and obtaining the partition as well as the registration
  // lookup.
  base::UmaHistogramTimes(
      "Navigation.Experimental.FastFetch.EligibilityCheckDuration",
      base::TimeTicks::Now() - start);
  return eligible;
}

}  // namespace content
