#ifndef SERVICES_NETWORK_NETWORK_CONTEXT_H_
#define SERVICES_NETWORK_NETWORK_CONTEXT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/sequence_checker.h"
#include "base/time/time.h"
#include "base/timer/timer.h"
#include "base/unguessable_token.h"
#include "net/base/isolation_info.h"
#include "net/cookies/site_for_cookies.h"
#include "services/network/public/cpp/shared_url_loader_factory.h"
#include "services/network/public/mojom/network_context.mojom.h"
#include "services/network/public/mojom/websocket.mojom.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace network {

namespace internal {
struct WebSocketHandshakeResult;
}  // namespace internal

// How long a WebSocket's opening handshake may take.
inline constexpr base::TimeDelta kWebSocketOpeningHandshakeTimeout =
    base::Seconds(240);

// One network context: the state requests of one storage partition share.
// Here it holds the parameters it was created with and opens WebSockets.
// Used on the sequence that made it.
class NetworkContext {
 public:
  // The arguments of one CreateWebSocket() call, as it got them.
  struct WebSocketRequest {
    WebSocketRequest();
    WebSocketRequest(const WebSocketRequest&);
    WebSocketRequest& operator=(const WebSocketRequest&);
    ~WebSocketRequest();

    GURL url;
    std::vector<std::string> requested_protocols;
    net::SiteForCookies site_for_cookies;
    net::IsolationInfo isolation_info;
    std::vector<mojom::HttpHeader> additional_headers;
    int32_t process_id = 0;
    url::Origin origin;
    uint32_t options = 0;
    std::optional<base::UnguessableToken> throttling_profile_id;
  };

  explicit NetworkContext(mojom::NetworkContextParamsPtr params);
  NetworkContext(const NetworkContext&) = delete;
  NetworkContext& operator=(const NetworkContext&) = delete;
  ~NetworkContext();

  const mojom::NetworkContextParams& params() const { return *params_; }

  // Runs the opening handshake of a WebSocket to `url` (ws; wss is not
  // supported here) on the thread pool, over TCP to a loopback address
  // (a literal IPv4 host in 127.0.0.0/8; no name is ever looked up). The
  // request carries `origin` as its Origin, the protocols and
  // `additional_headers`. `handshake_client` hears the start and then
  // either the established connection, whose socket is closed at once
  // (no frames travel here), or the failure; then it is disconnected. A
  // handshake not done after kWebSocketOpeningHandshakeTimeout fails. A
  // client gone before the end hears nothing more; a context destroyed
  // with a handshake running disconnects the client.
  void CreateWebSocket(
      const GURL& url,
      const std::vector<std::string>& requested_protocols,
      const net::SiteForCookies& site_for_cookies,
      const net::IsolationInfo& isolation_info,
      std::vector<mojom::HttpHeaderPtr> additional_headers,
      int32_t process_id,
      const url::Origin& origin,
      uint32_t options,
      mojom::WebSocketHandshakeClientRemote handshake_client,
      const std::optional<base::UnguessableToken>& throttling_profile_id);

  // Every CreateWebSocket() call so far, oldest first.
  const std::vector<WebSocketRequest>& websocket_requests() const {
    return websocket_requests_;
  }

 private:
  struct PendingHandshake {
    mojom::WebSocketHandshakeClientRemote client;
    scoped_refptr<URLLoadCancellation> cancellation;
    // Ends a handshake that takes too long.
    std::unique_ptr<base::OneShotTimer> timeout;
  };

  void OnHandshakeDone(int id, internal::WebSocketHandshakeResult result);
  // Gives up the handshake `id`: cancels it and fails its client.
  void OnHandshakeTimedOut(int id);
  // Reports a failure to `client` and disconnects it.
  static void Fail(mojom::WebSocketHandshakeClientRemote client,
                   const std::string& message,
                   int net_error,
                   int response_code = 0);

  const mojom::NetworkContextParamsPtr params_;
  std::vector<WebSocketRequest> websocket_requests_;
  std::map<int, PendingHandshake> pending_handshakes_;
  int next_handshake_id_ = 1;
  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<NetworkContext> weak_factory_{this};
};

}  // namespace network

#endif  // SERVICES_NETWORK_NETWORK_CONTEXT_H_
