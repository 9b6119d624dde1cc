/*
 * Turns a navigate command into a load on the controller of the tab that owns the attached frame.
 * DevToolsNavigate checks the URL, the attached frame, the target frame and the referrer policy in
 * that order, and the first failure decides the error. Each path runs the callback once, before
 * the method returns. SetRenderer has to supply a frame host before a navigation can succeed.
 */
#include "content/browser/devtools/protocol/page_handler.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/navigation_controller_impl.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/render_process_host.h"
#include "url/gurl.h"

namespace content::protocol {
namespace {

// Matched exactly, including case: "strictOrigin" is accepted, "strictorigin" is not.
constexpr std::string_view kReferrerPolicies[] = {
    "noReferrer",
    "noReferrerWhenDowngrade",
    "origin",
    "originWhenCrossOrigin",
    "sameOrigin",
    "strictOrigin",
    "strictOriginWhenCrossOrigin",
    "unsafeUrl",
};

// Depth-first search that tests a node before its children and stops at the first match; null
// means that the token is nowhere in the tree.
FrameTreeNode* FindFrame(FrameTreeNode* node, const std::string& token) {
  if (node->devtools_frame_token() == token) {
    return node;
  }
  for (const auto& child : node->children()) {
    if (FrameTreeNode* found = FindFrame(child.get(), token)) {
      return found;
    }
  }
  return nullptr;
}

}  // namespace

PageHandler::PageHandler() = default;

PageHandler::~PageHandler() = default;

void PageHandler::SetRenderer(int process_host_id,
                              RenderFrameHostImpl* frame_host) {
  // A borrowed pointer: the caller has to replace it or pass null before the frame host goes away,
  // since each navigation dereferences it.
  host_ = frame_host;
}

void PageHandler::DevToolsNavigate(
    const std::string& url,
    const std::optional<std::string>& referrer,
    const std::optional<std::string>& transition_type,
    const std::optional<std::string>& frame_id,
    const std::optional<std::string>& referrer_policy,
    NavigateCallback callback) {
  const GURL gurl(url);
  if (!gurl.is_valid()) {
    std::move(callback).Run(
        Response::InvalidParams("Cannot navigate to invalid URL"), "");
    return;
  }
  if (!host_) {
    std::move(callback).Run(Response::InternalError(), "");
    return;
  }
  FrameTreeNode* root = host_->frame_tree_node()->root();
  // The search starts at the root, so a frame outside the attached frame's subtree can be targeted
  // too. An id that is present but empty is still searched for and does not mean the root.
  FrameTreeNode* frame_tree_node = frame_id ? FindFrame(root, *frame_id) : root;
  if (!frame_tree_node) {
    std::move(callback).Run(
        Response::InvalidParams("No frame with given id found"), "");
    return;
  }
  // The last check before the parameters are built, so a refused command never reaches the
  // controller.
  if (referrer_policy &&
      std::find(std::begin(kReferrerPolicies), std::end(kReferrerPolicies),
                *referrer_policy) == std::end(kReferrerPolicies)) {
    std::move(callback).Run(Response::InvalidParams("Invalid referrerPolicy"),
                            "");
    return;
  }

  NavigationController::LoadURLParams params(gurl);
  params.referrer = GURL(referrer.value_or(""));
  params.referrer_policy = referrer_policy.value_or("");
  params.transition_type = transition_type.value_or("typed");
  params.frame_token = frame_tree_node->devtools_frame_token();
  WebContentsImpl* web_contents = host_->frame_tree_node()->web_contents();
  // With no initiator, both the origin and the source site instance keep their defaults; they are
  // set together or not at all.
  if (navigation_initiator_origin_) {
    params.initiator_origin = navigation_initiator_origin_;
    // The initiator belongs to the page's partition, not to the one its
    // origin alone maps to.
    params.source_site_instance = SiteInstanceImpl::CreateForUrl(
        host_->GetProcess()->GetBrowserContext(),
        navigation_initiator_origin_->GetURL(), web_contents->GetKestrelId());
  }
  web_contents->GetController().LoadURLWithParams(params);
  // Success means that the load was handed to the controller, not that the page has loaded.
  std::move(callback).Run(Response::Success(),
                          frame_tree_node->devtools_frame_token());
}

}  // namespace content::protocol
