#ifndef SERVICES_NETWORK_PUBLIC_MOJOM_WEBSOCKET_MOJOM_H_
#define SERVICES_NETWORK_PUBLIC_MOJOM_WEBSOCKET_MOJOM_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/weak_ptr.h"

namespace network::mojom {

struct HttpHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};
using HttpHeaderPtr = std::unique_ptr<HttpHeader>;

// The server's answer to an opening handshake that succeeded.
struct WebSocketHandshakeResponse {
  int status_code = 0;
  std::string status_text;
  std::vector<HttpHeader> headers;
  // The subprotocol the server chose ("" for none).
  std::string selected_protocol;
};
using WebSocketHandshakeResponsePtr =
    std::unique_ptr<WebSocketHandshakeResponse>;

// What the page's side of a WebSocket hears about its opening handshake:
// either OnConnectionEstablished or OnFailure, once, after the start.
class WebSocketHandshakeClient {
 public:
  virtual ~WebSocketHandshakeClient() = default;

  // The request line and headers as they go to the server.
  virtual void OnOpeningHandshakeStarted(const std::string& request_text) = 0;
  virtual void OnConnectionEstablished(
      WebSocketHandshakeResponsePtr response) = 0;
  // `response_code` is the server's status, 0 when none arrived.
  virtual void OnFailure(const std::string& message,
                         int net_error,
                         int response_code) = 0;
  // The other end went away; nothing more arrives.
  virtual void OnDisconnect() = 0;
};

// The handshake client's end as it travels from the page to the network
// context, in process. Calls reach the client while it lives. Whoever
// holds the end last tells the client it is disconnected by dropping it
// (or by reset()); an end dropped before any call gives the client only
// that disconnect.
class WebSocketHandshakeClientRemote {
 public:
  WebSocketHandshakeClientRemote() = default;
  explicit WebSocketHandshakeClientRemote(
      base::WeakPtr<WebSocketHandshakeClient> client)
      : client_(std::move(client)), bound_(true) {}
  WebSocketHandshakeClientRemote(WebSocketHandshakeClientRemote&& other)
      : client_(std::move(other.client_)),
        bound_(std::exchange(other.bound_, false)) {}
  WebSocketHandshakeClientRemote& operator=(
      WebSocketHandshakeClientRemote&& other) {
    if (this != &other) {
      reset();
      client_ = std::move(other.client_);
      bound_ = std::exchange(other.bound_, false);
    }
    return *this;
  }
  ~WebSocketHandshakeClientRemote() { reset(); }

  bool is_bound() const { return bound_; }
  // Null when unbound or when the client is gone.
  WebSocketHandshakeClient* get() const {
    return bound_ ? client_.get() : nullptr;
  }

  void reset() {
    if (!bound_) {
      return;
    }
    bound_ = false;
    if (WebSocketHandshakeClient* client = client_.get()) {
      client->OnDisconnect();
    }
    client_ = nullptr;
  }

 private:
  base::WeakPtr<WebSocketHandshakeClient> client_;
  bool bound_ = false;
};

}  // namespace network::mojom

#endif  // SERVICES_NETWORK_PUBLIC_MOJOM_WEBSOCKET_MOJOM_H_
