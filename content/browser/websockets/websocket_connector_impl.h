#ifndef CONTENT_BROWSER_WEBSOCKETS_WEBSOCKET_CONNECTOR_IMPL_H_
#define CONTENT_BROWSER_WEBSOCKETS_WEBSOCKET_CONNECTOR_IMPL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/sequence_checker.h"
#include "base/unguessable_token.h"
#include "content/public/browser/browser_context.h"
#include "net/base/isolation_info.h"
#include "services/network/public/mojom/websocket.mojom.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {

class RenderFrameHostImpl;

// The query key of the WebSocket tokens the browser hands its UI
// extension.
inline constexpr std::string_view kKestrelWebSocketTokenKey = "__kestrel_token";

// What the token step made of a connect request.
struct KestrelWebSocketTokenResult {
  enum class Status {
    // No token to check: the request goes on as it came.
    kNoToken,
    // The browser knew the token: `record` applies and the token pair has
    // left the URL.
    kAccepted,
    // The browser did not know the token: the request ends here.
    kRejected,
  };
  Status status = Status::kNoToken;
  KestrelWebSocketTokenRecord record;
};

// The token step of a WebSocket connect request from `origin` to `*url`.
// Only a request of the UI extension's origin has a token: the value of
// the first `__kestrel_token` pair of the query, when not empty. The value,
// unescaped, goes to `browser_context`'s validator. An accepted token's
// pair is cut out of `*url`'s query, the other pairs staying as they were;
// otherwise `*url` is left alone. Neither the token nor the URL is logged.
KestrelWebSocketTokenResult ApplyWebSocketToken(BrowserContext* browser_context,
                                                const url::Origin& origin,
                                                GURL* url);

// Opens the WebSockets of one frame (or worker) in one render process.
// UI thread only.
class WebSocketConnectorImpl {
 public:
  // No options: the connection keeps its cookies.
  static constexpr uint32_t kWebSocketOptionNone = 0;

  // `frame` is null for a worker's connector.
  WebSocketConnectorImpl(int process_id,
                         RenderFrameHostImpl* frame,
                         const url::Origin& origin,
                         const net::IsolationInfo& isolation_info);
  WebSocketConnectorImpl(const WebSocketConnectorImpl&) = delete;
  WebSocketConnectorImpl& operator=(const WebSocketConnectorImpl&) = delete;
  ~WebSocketConnectorImpl();

  // Connects to `url` once the frame and the process are still there: the
  // token step, the request's checks (a bad one is reported as a bad
  // message), then the embedder's interception, or the User-Agent and
  // DevTools headers and the connection. A request that ends early drops
  // `handshake_client`, which then sees its disconnect.
  void Connect(
      const GURL& url,
      const std::vector<std::string>& requested_protocols,
      const std::optional<std::string>& user_agent,
      network::mojom::WebSocketHandshakeClientRemote handshake_client,
      const std::optional<base::UnguessableToken>& throttling_profile_id,
      uint32_t options = kWebSocketOptionNone);

 private:
  // The connection step: makes the WebSocket in the partition of
  // `kestrel_partition_id` (its default partition, created when missing),
  // or for an empty id in the render process's own partition. Nothing is
  // made once the process is gone.
  static void ConnectCalledByContentBrowserClient(
      const std::vector<std::string>& requested_protocols,
      const net::IsolationInfo& isolation_info,
      int process_id,
      const url::Origin& origin,
      uint32_t options,
      const std::optional<base::UnguessableToken>& throttling_profile_id,
      const std::string& kestrel_partition_id,
      const GURL& url,
      std::vector<network::mojom::HttpHeaderPtr> additional_headers,
      network::mojom::WebSocketHandshakeClientRemote handshake_client);

  const int process_id_;
  const bool has_frame_;
  const base::WeakPtr<RenderFrameHostImpl> frame_;
  const url::Origin origin_;
  const net::IsolationInfo isolation_info_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace content

#endif  // CONTENT_BROWSER_WEBSOCKETS_WEBSOCKET_CONNECTOR_IMPL_H_
