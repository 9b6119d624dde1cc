#ifndef CONTENT_BROWSER_RENDERER_HOST_RENDER_FRAME_HOST_IMPL_H_
#define CONTENT_BROWSER_RENDERER_HOST_RENDER_FRAME_HOST_IMPL_H_

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "content/browser/site_info.h"
#include "content/browser/site_instance_impl.h"
#include "url/gurl.h"

namespace content {

class FrameTreeNode;
class RenderProcessHost;
struct UrlInfo;

// The browser's side of one document of a frame, in one site instance.
// Nothing renders here: the frame commits what it is told.
class RenderFrameHostImpl {
 public:
  RenderFrameHostImpl(SiteInstanceImpl* site_instance,
                      FrameTreeNode* frame_tree_node);
  RenderFrameHostImpl(const RenderFrameHostImpl&) = delete;
  RenderFrameHostImpl& operator=(const RenderFrameHostImpl&) = delete;
  ~RenderFrameHostImpl();

  SiteInstanceImpl* GetSiteInstance() const { return site_instance_.get(); }
  FrameTreeNode* frame_tree_node() const { return frame_tree_node_; }
  // Null for a main frame.
  RenderFrameHostImpl* GetParent() const;
  RenderFrameHostImpl* GetMainFrame();
  // The site instance's process, chosen on first use.
  RenderProcessHost* GetProcess();

  // The SiteInfo of the committed URL, computed in the site instance's
  // isolation context within its partition id; the process counts the
  // frame under that site.
  void SetLastCommittedSiteInfo(const UrlInfo& url_info);
  const SiteInfo& last_committed_url_derived_site_info() const {
    return last_committed_url_derived_site_info_;
  }
  const GURL& GetLastCommittedURL() const { return last_committed_url_; }
  void SetLastCommittedUrl(const GURL& url) { last_committed_url_ = url; }

  base::WeakPtr<RenderFrameHostImpl> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

 private:
  scoped_refptr<SiteInstanceImpl> site_instance_;
  FrameTreeNode* const frame_tree_node_;
  SiteInfo last_committed_url_derived_site_info_;
  GURL last_committed_url_;
  base::WeakPtrFactory<RenderFrameHostImpl> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_RENDER_FRAME_HOST_IMPL_H_
