/*
 * Builds and walks a tree of frames in which a subframe points to its parent's frame host, not to
 * the parent node. Going up therefore steps from node to host to node, while going down uses the
 * owned children.
 */
#include "content/browser/renderer_host/frame_tree_node.h"

#include <string>

#include "content/browser/renderer_host/render_frame_host_impl.h"

namespace content {

namespace {

// Gives FRAME-1, then FRAME-2; the plain counter has no lock.
std::string NextDevToolsFrameToken() {
  static int next = 1;
  return "FRAME-" + std::to_string(next++);
}

}  // namespace

FrameTreeNode::FrameTreeNode(WebContentsImpl* web_contents,
                             RenderFrameHostImpl* parent)
    : web_contents_(web_contents),
      parent_(parent),
      devtools_frame_token_(NextDevToolsFrameToken()),
      render_manager_(this) {}

FrameTreeNode::~FrameTreeNode() {
  // Subframes go before the frame host they hang from.
  children_.clear();
}

FrameTreeNode* FrameTreeNode::root() {
  FrameTreeNode* node = this;
  while (node->parent_) {
    node = node->parent_->frame_tree_node();
  }
  return node;
}

void FrameTreeNode::ResetChildren() {
  children_.clear();
}

FrameTreeNode* FrameTreeNode::AddChild() {
  auto child =
      std::make_unique<FrameTreeNode>(web_contents_, current_frame_host());
  // Dereferences the current frame host, so this node's own manager must already have one.
  child->render_manager()->Init(current_frame_host()->GetSiteInstance());
  children_.push_back(std::move(child));
  return children_.back().get();
}

}  // namespace content
