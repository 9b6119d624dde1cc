/*
 * Runs the opening handshakes of WebSockets and reports each outcome to the client that asked for
 * it. CreateWebSocket() records the call, checks the URL, finds a loopback endpoint and builds the
 * request on the owning sequence, then leaves the blocking exchange to the thread pool. An entry
 * in pending_handshakes_ ties client, cancellation and timer together under one id. Whichever of
 * OnHandshakeDone() and OnHandshakeTimedOut() runs first removes that entry, so a client hears one
 * outcome at most.
 */
#include "services/network/network_context.h"

#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/thread_pool.h"
#include "net/base/host_mapping_rules.h"
#include "net/base/net_errors.h"
#include "services/network/public/cpp/network_transfer.h"
#include "services/network/websocket_handshake.h"

namespace network {

NetworkContext::WebSocketRequest::WebSocketRequest() = default;
NetworkContext::WebSocketRequest::WebSocketRequest(const WebSocketRequest&) =
    default;
NetworkContext::WebSocketRequest& NetworkContext::WebSocketRequest::operator=(
    const WebSocketRequest&) = default;
NetworkContext::WebSocketRequest::~WebSocketRequest() = default;

NetworkContext::NetworkContext(mojom::NetworkContextParamsPtr params)
    : params_(std::move(params)) {
  // params() dereferences the pointer unconditionally, so null must not get in.
  DCHECK(params_);
}

NetworkContext::~NetworkContext() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Workers may still be running. Each holds its own reference to its cancellation, so the flag
  // outlives this map, and their replies are dropped through the weak pointer.
  for (auto& [id, pending] : pending_handshakes_) {
    pending.cancellation->Cancel();
  }
}

void NetworkContext::CreateWebSocket(
    const GURL& url,
    const std::vector<std::string>& requested_protocols,
    const net::SiteForCookies& site_for_cookies,
    const net::IsolationInfo& isolation_info,
    std::vector<mojom::HttpHeaderPtr> additional_headers,
    int32_t process_id,
    const url::Origin& origin,
    uint32_t options,
    mojom::WebSocketHandshakeClientRemote handshake_client,
    const std::optional<base::UnguessableToken>& throttling_profile_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  WebSocketRequest record;
  record.url = url;
  record.requested_protocols = requested_protocols;
  record.site_for_cookies = site_for_cookies;
  record.isolation_info = isolation_info;
  // Null entries are skipped; the others are copied out of their pointers, as the record stores
  // plain structs.
  for (const mojom::HttpHeaderPtr& header : additional_headers) {
    if (header) {
      record.additional_headers.push_back(*header);
    }
  }
  record.process_id = process_id;
  record.origin = origin;
  record.options = options;
  record.throttling_profile_id = throttling_profile_id;
  // Stored before the checks, so calls that fail below are listed too. It is copied, not moved,
  // because the request is later built from record.additional_headers.
  websocket_requests_.push_back(record);

  if (!url.is_valid() || !url.SchemeIs("ws")) {
    Fail(std::move(handshake_client),
         "WebSocket scheme not supported here: " + url.scheme(),
         net::ERR_UNKNOWN_URL_SCHEME);
    return;
  }
  std::string address;
  int port = 0;
  int net_error = internal::ResolveLoopbackEndpoint(
      url, net::HostMappingRules(), &address, &port);
  if (net_error != net::OK) {
    Fail(std::move(handshake_client),
         internal::ConnectionFailureMessage(net_error), net_error);
    return;
  }
  // The same key goes into the request and to the worker, since the server's accept value is
  // derived from it.
  std::string key = internal::GenerateWebSocketKey();
  std::optional<std::string> request = internal::BuildWebSocketRequest(
      url, origin, requested_protocols, record.additional_headers, key);
  if (!request) {
    Fail(std::move(handshake_client), "Invalid WebSocket request headers",
         net::ERR_INVALID_ARGUMENT);
    return;
  }
  // Sent before the task is posted, so the client hears the start ahead of any outcome.
  if (mojom::WebSocketHandshakeClient* client = handshake_client.get()) {
    client->OnOpeningHandshakeStarted(*request);
  }

  const int id = next_handshake_id_++;
  auto cancellation = base::MakeRefCounted<URLLoadCancellation>();
  auto timeout = std::make_unique<base::OneShotTimer>();
  // Unretained is enough here: the timer belongs to an entry of this object's map, and destroying
  // it stops it. The time spent waiting for a pool thread counts towards the limit.
  timeout->Start(FROM_HERE, kWebSocketOpeningHandshakeTimeout,
                 base::BindOnce(&NetworkContext::OnHandshakeTimedOut,
                                base::Unretained(this), id));
  pending_handshakes_[id] = {std::move(handshake_client), cancellation,
                             std::move(timeout)};
  // The arguments are bound as copies, so the worker never touches the context, which may be
  // destroyed meanwhile.
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {base::MayBlock()},
      base::BindOnce(
          [](const std::string& address, int port, const std::string& request,
             const std::string& key, const std::vector<std::string>& protocols,
             scoped_refptr<URLLoadCancellation> cancellation) {
            return internal::PerformWebSocketHandshake(
                address, port, request, key, protocols, *cancellation);
          },
          address, port, *request, key, requested_protocols, cancellation),
      base::BindOnce(&NetworkContext::OnHandshakeDone,
                     weak_factory_.GetWeakPtr(), id));
}

void NetworkContext::OnHandshakeDone(
    int id,
    internal::WebSocketHandshakeResult result) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = pending_handshakes_.find(id);
  // No entry means the timeout has already answered the client.
  if (it == pending_handshakes_.end()) {
    return;
  }
  // The client is taken out first because erasing destroys the entry. Erasing also destroys the
  // timer, so no timeout can follow.
  mojom::WebSocketHandshakeClientRemote client = std::move(it->second.client);
  pending_handshakes_.erase(it);
  if (!result.established) {
    Fail(std::move(client), result.failure_message, result.net_error,
         result.response_code);
    return;
  }
  if (mojom::WebSocketHandshakeClient* raw = client.get()) {
    raw->OnConnectionEstablished(std::move(result.response));
  }
}

void NetworkContext::OnHandshakeTimedOut(int id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = pending_handshakes_.find(id);
  // The timer dies with its entry, so a firing timer proves that the entry is still there.
  DCHECK(it != pending_handshakes_.end());
  // The worker stops at its next look at the cancellation; its answer
  // finds no handshake and is dropped.
  it->second.cancellation->Cancel();
  // Erasing destroys the timer whose callback is running, so afterwards only the local client is
  // used.
  mojom::WebSocketHandshakeClientRemote client = std::move(it->second.client);
  pending_handshakes_.erase(it);
  Fail(std::move(client), "WebSocket opening handshake timed out",
       net::ERR_TIMED_OUT);
}

// static
void NetworkContext::Fail(mojom::WebSocketHandshakeClientRemote client,
                          const std::string& message,
                          int net_error,
                          int response_code) {
  // Taking the client by value is what disconnects it: the remote is destroyed on return.
  if (mojom::WebSocketHandshakeClient* raw = client.get()) {
    raw->OnFailure(message, net_error, response_code);
  }
}

}  // namespace network
