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
class WebContentsDelegate;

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

  // The embedder's side of the tab; null until set. Must outlive the
  // contents or be reset.
  WebContentsDelegate* GetDelegate() const { return delegate_; }
  void SetDelegate(WebContentsDelegate* delegate) { delegate_ = delegate; }

  // Values the browser keeps on the tab. Of them, the engine reads only the
  // notification source metadata, the permission override and the
  // suppressed flag.
  const std::string& GetKestrelText1() const { return kestrel_text1_; }
  void SetKestrelText1(const std::string& text) { kestrel_text1_ = text; }
  const std::string& GetKestrelText2() const { return kestrel_text2_; }
  void SetKestrelText2(const std::string& text) { kestrel_text2_ = text; }
  // A JSON object describing the tab as a notification source; an empty
  // text leaves the stored one. Setting it tells the delegate.
  const std::string& GetNotificationSourceMetadata() const {
    return notification_source_metadata_;
  }
  void SetNotificationSourceMetadata(const std::string& metadata);
  // Always stored; tells the delegate.
  const std::string& GetKestrelText3() const { return kestrel_text3_; }
  void SetKestrelText3(const std::string& text);
  // 1 denies notifications to the tab's frames, 2 grants them, 0 leaves
  // them to the permission controller; any other value is stored as 0.
  int GetNotificationPermissionOverride() const {
    return notification_permission_override_;
  }
  void SetNotificationPermissionOverride(int permission_override);
  // The tab's notifications are only reported to the browser, never shown.
  bool AreNotificationsSuppressed() const { return notifications_suppressed_; }
  void SetNotificationsSuppressed(bool suppressed) {
    notifications_suppressed_ = suppressed;
  }
  bool GetKestrelFlag() const { return kestrel_flag_; }
  void SetKestrelFlag(bool flag) { kestrel_flag_ = flag; }
  const std::string& GetKestrelText4() const { return kestrel_text4_; }
  void SetKestrelText4(const std::string& text) { kestrel_text4_ = text; }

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
  WebContentsDelegate* delegate_ = nullptr;
  std::string kestrel_text1_;
  std::string kestrel_text2_;
  std::string notification_source_metadata_;
  std::string kestrel_text3_;
  int notification_permission_override_ = 0;
  bool notifications_suppressed_ = false;
  bool kestrel_flag_ = false;
  std::string kestrel_text4_;
  base::WeakPtrFactory<WebContentsImpl> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_WEB_CONTENTS_WEB_CONTENTS_IMPL_H_
