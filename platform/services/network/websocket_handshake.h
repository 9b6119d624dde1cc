#ifndef SERVICES_NETWORK_WEBSOCKET_HANDSHAKE_H_
#define SERVICES_NETWORK_WEBSOCKET_HANDSHAKE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/network/public/cpp/shared_url_loader_factory.h"
#include "services/network/public/mojom/websocket.mojom.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace network::internal {

// The longest response head (status line and headers) a handshake reads.
inline constexpr size_t kMaxWebSocketResponseHeadSize = 16 * 1024;

// The failure message of a connection that could not be made.
std::string ConnectionFailureMessage(int net_error);

// A fresh Sec-WebSocket-Key: 16 random bytes in standard Base64.
std::string GenerateWebSocketKey();

// The Sec-WebSocket-Accept that answers `key` (RFC 6455 section 4.2.2):
// the Base64 of the SHA-1 of the key and the protocol's GUID. Nullopt when
// the hash fails.
std::optional<std::string> ComputeWebSocketAccept(std::string_view key);

// The opening handshake's request for `url` (ws or wss): the GET line, Host,
// Upgrade, Connection, Sec-WebSocket-Key, Sec-WebSocket-Version 13,
// Origin, Sec-WebSocket-Protocol when protocols are asked for, then
// `headers` in order. Nullopt when a header name or value could not be
// sent as it is (a value with CR, LF or NUL, a name that is no token).
std::optional<std::string> BuildWebSocketRequest(
    const GURL& url,
    const url::Origin& origin,
    const std::vector<std::string>& requested_protocols,
    const std::vector<mojom::HttpHeader>& headers,
    std::string_view key);

struct WebSocketHandshakeResult {
  WebSocketHandshakeResult();
  WebSocketHandshakeResult(WebSocketHandshakeResult&&);
  WebSocketHandshakeResult& operator=(WebSocketHandshakeResult&&);
  ~WebSocketHandshakeResult();

  bool established = false;
  // Set when established.
  mojom::WebSocketHandshakeResponsePtr response;
  // Set when not.
  std::string failure_message;
  int net_error = 0;
  int response_code = 0;
};

// Checks the response head `head` (up to and without the blank line) to a
// request that sent `key` and asked for `requested_protocols`: status 101,
// "Upgrade: websocket", a "Connection" that lists "Upgrade", the right
// Sec-WebSocket-Accept, no extensions, and a subprotocol that is one of
// those asked for (or none).
WebSocketHandshakeResult CheckWebSocketResponse(
    std::string_view head,
    std::string_view key,
    const std::vector<std::string>& requested_protocols);

// Connects to `address`:`port`, sends `request` and checks the answer as
// above. Blocks; for the thread pool. Once `cancellation` is set it gives
// up at the next step.
WebSocketHandshakeResult PerformWebSocketHandshake(
    const std::string& address,
    int port,
    const std::string& request,
    const std::string& key,
    const std::vector<std::string>& requested_protocols,
    const URLLoadCancellation& cancellation);

}  // namespace network::internal

#endif  // SERVICES_NETWORK_WEBSOCKET_HANDSHAKE_H_
