#ifndef CONTENT_BROWSER_WEB_CONTENTS_WEB_CONTENTS_IMPL_H_
#define CONTENT_BROWSER_WEB_CONTENTS_WEB_CONTENTS_IMPL_H_

#include <memory>
#include <string>

#include "base/memory/weak_ptr.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/navigation_controller_impl.h"
#include "content/public/browser/web_contents.h"
#include "url/gurl.h"

namespace content {

class RenderFrameHostImpl;
class SiteInstanceImpl;

class WebContentsImpl : public WebContents {
 public:
  struct CreateNewWindowParams {
    GURL target_url;
    // The new window gets no opener and starts its own browsing instance.
    bool opener_suppressed = false;
  };

  // Made and initialised from `params`.
  static std::unique_ptr<WebContentsImpl> CreateWithParams(
      const CreateParams& params);

  WebContentsImpl(const WebContentsImpl&) = delete;
  WebContentsImpl& operator=(const WebContentsImpl&) = delete;
  ~WebContentsImpl() override;

  // The main frame starts in the parameters' site instance, or in a new
  // one for their URL within their partition id.
  void Init(const CreateParams& params);

  // The contents of a window that `opener` opens: in the opener's site
  // instance, or in a new browsing instance of the opener's id when the
  // opener is suppressed (a guest's in a new guest instance of its
  // partition).
  std::unique_ptr<WebContentsImpl> CreateNewWindow(
      RenderFrameHostImpl* opener,
      const CreateNewWindowParams& params);

  FrameTreeNode* GetPrimaryFrameTreeNode() {
    return primary_frame_tree_node_.get();
  }
  RenderFrameHostImpl* GetPrimaryMainFrame();
  // The URL the contents was made for.
  const GURL& initial_url() const { return initial_url_; }

  base::WeakPtr<WebContentsImpl> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

  // WebContents:
  BrowserContext* GetBrowserContext() override;
  const std::string& GetKestrelId() override;
  SiteInstance* GetSiteInstance() override;
  NavigationControllerImpl& GetController() override;

 private:
  explicit WebContentsImpl(BrowserContext* browser_context);

  BrowserContext* const browser_context_;
  NavigationControllerImpl controller_;
  std::unique_ptr<FrameTreeNode> primary_frame_tree_node_;
  GURL initial_url_;
  base::WeakPtrFactory<WebContentsImpl> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_WEB_CONTENTS_WEB_CONTENTS_IMPL_H_
