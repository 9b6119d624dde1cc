#ifndef CONTENT_BROWSER_RENDERER_HOST_RENDER_FRAME_HOST_MANAGER_H_
#define CONTENT_BROWSER_RENDERER_HOST_RENDER_FRAME_HOST_MANAGER_H_

#include <memory>

#include "base/memory/scoped_refptr.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/url_info.h"

namespace content {

class FrameTreeNode;
class NavigationRequest;
class RenderFrameHostImpl;

// Picks the site instance each navigation of a frame commits in and swaps
// the frame's current frame host when it changes.
class RenderFrameHostManager {
 public:
  // Where a navigation goes: an existing site instance, or one to find or
  // make from the URL, in the current browsing instance or in a new one.
  struct SiteInstanceDescriptor {
    enum class Relation { kExisting, kRelated, kUnrelated };

    explicit SiteInstanceDescriptor(scoped_refptr<SiteInstanceImpl> existing);
    SiteInstanceDescriptor(const UrlInfo& dest_url_info, Relation relation);
    SiteInstanceDescriptor(const SiteInstanceDescriptor&);
    ~SiteInstanceDescriptor();

    scoped_refptr<SiteInstanceImpl> existing_site_instance;
    UrlInfo dest_url_info;
    Relation relation;
  };

  explicit RenderFrameHostManager(FrameTreeNode* frame_tree_node);
  RenderFrameHostManager(const RenderFrameHostManager&) = delete;
  RenderFrameHostManager& operator=(const RenderFrameHostManager&) = delete;
  ~RenderFrameHostManager();

  // The first frame host, in `site_instance`.
  void Init(SiteInstanceImpl* site_instance);
  RenderFrameHostImpl* current_frame_host() const {
    return current_frame_host_.get();
  }

  // The site instance `request` commits in; a site instance without a
  // site gets the destination's site (or becomes the default one).
  scoped_refptr<SiteInstanceImpl> GetSiteInstanceForNavigation(
      NavigationRequest* request);
  // Commits `request`: in a new frame host when its site instance is not
  // the current one. Returns the frame host that committed.
  RenderFrameHostImpl* CommitNavigation(NavigationRequest* request);

  // The engine's decision, each step within the partition id of the site
  // instance it is made for. `candidate` (may be null) is a site instance
  // the navigation suggests, such as a history entry's.
  SiteInstanceDescriptor DetermineSiteInstanceForURL(
      const UrlInfo& dest_url_info,
      SiteInstanceImpl* current_instance,
      SiteInstanceImpl* candidate,
      bool is_browser_initiated);
  scoped_refptr<SiteInstanceImpl> ConvertToSiteInstance(
      const SiteInstanceDescriptor& descriptor,
      SiteInstanceImpl* current_instance);

 private:
  // Whether the destination needs a process of its own only in a new
  // browsing instance (a site isolated since this one started).
  bool ShouldSwapBrowsingInstancesForDynamicIsolation(
      SiteInstanceImpl* current_instance,
      const UrlInfo& dest_url_info);
  // Whether the destination's JIT setting differs from the current
  // instance's.
  bool HasDifferentProcessFlags(SiteInstanceImpl* current_instance,
                                const UrlInfo& dest_url_info);

  FrameTreeNode* const frame_tree_node_;
  std::unique_ptr<RenderFrameHostImpl> current_frame_host_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_RENDER_FRAME_HOST_MANAGER_H_
