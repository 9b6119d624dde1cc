#ifndef CONTENT_BROWSER_RENDERER_HOST_FRAME_TREE_NODE_H_
#define CONTENT_BROWSER_RENDERER_HOST_FRAME_TREE_NODE_H_

#include <memory>
#include <string>
#include <vector>

#include "content/browser/renderer_host/render_frame_host_manager.h"

namespace content {

class RenderFrameHostImpl;
class WebContentsImpl;

// One frame of a page: the main frame, or a subframe under a parent frame
// host. Its manager holds the frame host that is current.
class FrameTreeNode {
 public:
  FrameTreeNode(WebContentsImpl* web_contents, RenderFrameHostImpl* parent);
  FrameTreeNode(const FrameTreeNode&) = delete;
  FrameTreeNode& operator=(const FrameTreeNode&) = delete;
  ~FrameTreeNode();

  bool IsMainFrame() const { return parent_ == nullptr; }
  RenderFrameHostImpl* parent() const { return parent_; }
  WebContentsImpl* web_contents() const { return web_contents_; }
  RenderFrameHostManager* render_manager() { return &render_manager_; }
  RenderFrameHostImpl* current_frame_host() const {
    return render_manager_.current_frame_host();
  }
  // The node of the main frame.
  FrameTreeNode* root();
  // The frame's id for DevTools, unique in the process.
  const std::string& devtools_frame_token() const {
    return devtools_frame_token_;
  }
  const std::vector<std::unique_ptr<FrameTreeNode>>& children() const {
    return children_;
  }

  // A new subframe under the current frame host, starting in its site
  // instance. Lives until this node goes or its frame host is replaced.
  FrameTreeNode* AddChild();
  size_t child_count() const { return children_.size(); }
  // Ends every subframe: they hang from the current frame host, so they go
  // before it is replaced.
  void ResetChildren();

 private:
  WebContentsImpl* const web_contents_;
  RenderFrameHostImpl* const parent_;
  const std::string devtools_frame_token_;
  std::vector<std::unique_ptr<FrameTreeNode>> children_;
  RenderFrameHostManager render_manager_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_FRAME_TREE_NODE_H_
