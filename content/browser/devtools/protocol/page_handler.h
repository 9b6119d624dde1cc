#ifndef CONTENT_BROWSER_DEVTOOLS_PROTOCOL_PAGE_HANDLER_H_
#define CONTENT_BROWSER_DEVTOOLS_PROTOCOL_PAGE_HANDLER_H_

#include <optional>
#include <string>

#include "base/functional/callback.h"
#include "third_party/inspector_protocol/crdtp/dispatch.h"
#include "url/origin.h"

namespace content {

class RenderFrameHostImpl;

namespace protocol {

using Response = crdtp::DispatchResponse;

// The `Page` domain of a DevTools session, as far as navigation goes. UI
// thread only.
class PageHandler {
 public:
  // The response, and on success the id of the frame that navigates.
  using NavigateCallback =
      base::OnceCallback<void(Response, const std::string& frame_id)>;

  PageHandler();
  PageHandler(const PageHandler&) = delete;
  PageHandler& operator=(const PageHandler&) = delete;
  ~PageHandler();

  // The frame the session is attached to; null for none.
  void SetRenderer(int process_host_id, RenderFrameHostImpl* frame_host);
  // The origin that the client's navigations are started from, if any.
  void SetNavigationInitiatorOrigin(std::optional<url::Origin> origin) {
    navigation_initiator_origin_ = std::move(origin);
  }

  // `Page.navigate`.
  void DevToolsNavigate(const std::string& url,
                        const std::optional<std::string>& referrer,
                        const std::optional<std::string>& transition_type,
                        const std::optional<std::string>& frame_id,
                        const std::optional<std::string>& referrer_policy,
                        NavigateCallback callback);

 private:
  RenderFrameHostImpl* host_ = nullptr;
  std::optional<url::Origin> navigation_initiator_origin_;
};

}  // namespace protocol
}  // namespace content

#endif  // CONTENT_BROWSER_DEVTOOLS_PROTOCOL_PAGE_HANDLER_H_
