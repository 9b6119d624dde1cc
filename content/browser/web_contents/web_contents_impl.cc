/*
 * Builds a tab's contents around one main frame and keeps the values the browser attaches to the
 * tab. Creation has two steps: the constructor stores the browser context, then Init settles the
 * site instance and makes the root frame node. The accessors that go through the main frame need
 * Init to have run. A window opened from a frame takes its site instance from the opener and then
 * follows the same creation path.
 */
#include "content/browser/web_contents/web_contents_impl.h"

#include "base/check.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/public/browser/web_contents_delegate.h"

namespace content {

WebContents::CreateParams::CreateParams(BrowserContext* context,
                                        scoped_refptr<SiteInstance> site)
    : browser_context(context), site_instance(std::move(site)) {}
WebContents::CreateParams::CreateParams(const CreateParams&) = default;
WebContents::CreateParams::~CreateParams() = default;

// static
std::unique_ptr<WebContents> WebContents::Create(const CreateParams& params) {
  return WebContentsImpl::CreateWithParams(params);
}

// static
std::unique_ptr<WebContentsImpl> WebContentsImpl::CreateWithParams(
    const CreateParams& params) {
  // The constructor is private, so std::make_unique cannot call it.
  std::unique_ptr<WebContentsImpl> contents(
      new WebContentsImpl(params.browser_context));
  contents->Init(params);
  return contents;
}

WebContentsImpl::WebContentsImpl(BrowserContext* browser_context)
    : browser_context_(browser_context), controller_(browser_context) {
  DCHECK(browser_context_);
}

WebContentsImpl::~WebContentsImpl() {
  // Frames go before anything they point to.
  primary_frame_tree_node_.reset();
}

void WebContentsImpl::Init(const CreateParams& params) {
  // Init runs once per contents; a second run would replace the live main frame.
  DCHECK(!primary_frame_tree_node_);
  scoped_refptr<SiteInstanceImpl> site_instance(
      static_cast<SiteInstanceImpl*>(params.site_instance.get()));
  // The URL and partition id of the parameters choose a site instance only when the caller passed
  // none; a given instance is used as it is.
  if (!site_instance) {
    site_instance = SiteInstanceImpl::CreateForUrl(
        params.browser_context, params.url, params.kestrel_id);
  }
  initial_url_ = params.url;
  primary_frame_tree_node_ =
      std::make_unique<FrameTreeNode>(this, /*parent=*/nullptr);
  primary_frame_tree_node_->render_manager()->Init(site_instance.get());
}

// The target URL is only recorded as the new contents' initial URL here. The new contents shares
// this one's browser context.
std::unique_ptr<WebContentsImpl> WebContentsImpl::CreateNewWindow(
    RenderFrameHostImpl* opener,
    const CreateNewWindowParams& params) {
  DCHECK(opener);
  SiteInstanceImpl* source_site_instance = opener->GetSiteInstance();
  const std::string& opener_kestrel_id = source_site_instance->GetKestrelId();
  const bool is_guest = source_site_instance->IsGuest();

  scoped_refptr<SiteInstanceImpl> site_instance;
  // The guest check comes first because a guest's partition is carried over by its storage
  // partition configuration, while an ordinary opener passes on only its id.
  if (params.opener_suppressed) {
    // A new browsing instance; a guest's keeps the guest's partition.
    site_instance = is_guest
                        ? SiteInstanceImpl::CreateForGuest(
                              GetBrowserContext(),
                              source_site_instance->GetStoragePartitionConfig())
                        : SiteInstanceImpl::CreateForOpener(GetBrowserContext(),
                                                            opener_kestrel_id);
  } else {
    // Opener and new window share one site instance, and so one browsing instance.
    site_instance = source_site_instance;
  }

  CreateParams create_params(GetBrowserContext(), site_instance);
  create_params.kestrel_id = opener_kestrel_id;
  create_params.url = params.target_url;
  return CreateWithParams(create_params);
}

RenderFrameHostImpl* WebContentsImpl::GetPrimaryMainFrame() {
  return primary_frame_tree_node_->current_frame_host();
}

BrowserContext* WebContentsImpl::GetBrowserContext() {
  return browser_context_;
}

// Read from the current main frame on each call rather than stored, so it follows the site
// instance that frame is in.
const std::string& WebContentsImpl::GetKestrelId() {
  return GetPrimaryMainFrame()->GetSiteInstance()->GetKestrelId();
}

SiteInstance* WebContentsImpl::GetSiteInstance() {
  return GetPrimaryMainFrame()->GetSiteInstance();
}

NavigationControllerImpl& WebContentsImpl::GetController() {
  return controller_;
}

void WebContentsImpl::SetNotificationSourceMetadata(
    const std::string& metadata) {
  // Returns before the delegate is told as well. To replace the stored object with an empty one,
  // pass "{}".
  if (metadata.empty()) {
    return;
  }
  notification_source_metadata_ = metadata;
  if (delegate_) {
    delegate_->KestrelWebContentsTextChanged(this);
  }
}

// The old and new text are not compared, so setting the same text again notifies the delegate
// again.
void WebContentsImpl::SetKestrelText3(const std::string& text) {
  kestrel_text3_ = text;
  if (delegate_) {
    delegate_->KestrelWebContentsTextChanged(this);
  }
}

// An unknown value resets the override instead of being ignored: after 2, setting 100 leaves 0,
// not 2.
void WebContentsImpl::SetNotificationPermissionOverride(
    int permission_override) {
  notification_permission_override_ =
      permission_override == 1 || permission_override == 2 ? permission_override
                                                           : 0;
}

}  // namespace content
