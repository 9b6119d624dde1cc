#ifndef CONTENT_BROWSER_RENDERER_HOST_NAVIGATION_REQUEST_H_
#define CONTENT_BROWSER_RENDERER_HOST_NAVIGATION_REQUEST_H_

#include <optional>

#include "base/memory/scoped_refptr.h"
#include "content/browser/site_info.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/url_info.h"
#include "url/gurl.h"

namespace content {

class FrameTreeNode;

// One navigation of a frame, from its start to its commit. Nothing is
// fetched: what the response says (cross-origin isolation) and how the
// frame is sandboxed are given.
class NavigationRequest {
 public:
  struct Params {
    GURL url;
    bool is_browser_initiated = true;
    // The response has COOP same-origin and COEP require-corp.
    bool is_cross_origin_isolated = false;
    bool is_sandboxed = false;
    // A site instance the navigation suggests (a history entry's), or
    // null.
    scoped_refptr<SiteInstanceImpl> candidate_site_instance;
  };

  NavigationRequest(FrameTreeNode* frame_tree_node, Params params);
  NavigationRequest(const NavigationRequest&) = delete;
  NavigationRequest& operator=(const NavigationRequest&) = delete;
  ~NavigationRequest();

  // Takes the frame's current site instance as the starting one and
  // computes the navigation's SiteInfo within its id; checks whether the
  // navigation may be fetched early.
  void StartNavigation();
  // The request follows a redirect to `new_url`; true when the new URL has
  // another principal.
  bool OnRequestRedirected(const GURL& new_url);

  // What the site model knows about the destination: the URL and origin,
  // sandboxing and the cross-origin isolation it asks for (a subframe's is
  // that of its main frame's browsing instance).
  UrlInfo BuildNavigationUrlInfo() const;

  const GURL& GetURL() const { return url_; }
  FrameTreeNode* frame_tree_node() const { return frame_tree_node_; }
  const SiteInfo& site_info() const { return site_info_; }
  SiteInstanceImpl* starting_site_instance() const {
    return starting_site_instance_.get();
  }
  SiteInstanceImpl* candidate_site_instance() const {
    return candidate_site_instance_.get();
  }
  bool is_browser_initiated() const { return is_browser_initiated_; }
  // After StartNavigation(): no service worker of the navigation's
  // partition may handle it, so it may be fetched early.
  std::optional<bool> is_fast_fetch_eligible() const {
    return is_fast_fetch_eligible_;
  }

 private:
  bool CheckFastFetchEligibility() const;

  FrameTreeNode* const frame_tree_node_;
  GURL url_;
  const bool is_browser_initiated_;
  const bool is_cross_origin_isolated_;
  const bool is_sandboxed_;
  const scoped_refptr<SiteInstanceImpl> candidate_site_instance_;
  scoped_refptr<SiteInstanceImpl> starting_site_instance_;
  SiteInfo site_info_;
  std::optional<bool> is_fast_fetch_eligible_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_NAVIGATION_REQUEST_H_
