/*
 * Turns a page's or worker's WebSocket request into a call on the network context of the right
 * storage partition. Connect first runs ApplyWebSocketToken, whose record can replace the origin,
 * the isolation info and the partition, then checks the request as it stands after those changes.
 * Both of its endings, the embedder's interception and the direct path, meet in
 * ConnectCalledByContentBrowserClient, which looks the process up again and picks the partition.
 * The token step has to come first, since it also rewrites the URL that the later steps use.
 */
#include "content/browser/websockets/websocket_connector_impl.h"

#include <memory>
#include <set>
#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "content/browser/devtools/devtools_instrumentation.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/common/content_client.h"
#include "content/public/common/url_constants.h"
#include "extensions/common/kestrel_ui_extension.h"
#include "mojo/public/cpp/bindings/message.h"
#include "net/base/url_util.h"
#include "net/cookies/site_for_cookies.h"
#include "net/http/http_util.h"
#include "services/network/network_context.h"

namespace content {

namespace {

// The scheme is tested as well as the host, so an https origin whose host equals the extension id
// gets no token step.
bool IsUiExtensionOrigin(const url::Origin& origin) {
  return !origin.opaque() && origin.scheme() == kDidiveExtensionScheme &&
         extensions::IsUiExtensionId(origin.host());
}

// `query` without the pair at [begin, begin + length) and one of the '&'
// beside it.
std::string RemoveQueryPair(std::string_view query,
                            size_t begin,
                            size_t length) {
  // In "a=1&t=x&b=2" the pair at 4 with length 3 ends at 7, short of the size 11, so "a=1&" and
  // "b=2" are joined. In "a=1&t=x" it ends the query and "a=1" is left. A pair that is the whole
  // query leaves an empty string.
  std::string result;
  if (begin + length < query.size()) {
    // A '&' follows the pair.
    result.append(query.substr(0, begin));
    result.append(query.substr(begin + length + 1));
  } else if (begin > 0) {
    // The last pair: the '&' before it goes.
    result.append(query.substr(0, begin - 1));
  }
  return result;
}

// The engine's rule for the requested subprotocols: tokens, none twice.
bool AreValidProtocols(const std::vector<std::string>& protocols) {
  // The views point into `protocols`, which outlives the set. The comparison is exact, so "chat"
  // and "Chat" count as two protocols; an empty list passes.
  std::set<std::string_view> seen;
  for (const std::string& protocol : protocols) {
    if (!net::HttpUtil::IsToken(protocol) || !seen.insert(protocol).second) {
      return false;
    }
  }
  return true;
}

}  // namespace

KestrelWebSocketTokenResult ApplyWebSocketToken(BrowserContext* browser_context,
                                                const url::Origin& origin,
                                                GURL* url) {
  KestrelWebSocketTokenResult result;
  if (!IsUiExtensionOrigin(origin)) {
    return result;
  }
  // The first pair with the key decides: each path below it returns, so a later pair with the same
  // key is neither validated nor removed.
  for (net::QueryIterator it(*url); !it.IsAtEnd(); it.Advance()) {
    if (it.GetKey() != kKestrelWebSocketTokenKey) {
      continue;
    }
    // An empty value ends the search instead of moving on to the next pair, and the URL keeps
    // both.
    if (it.GetValue().empty()) {
      return result;
    }
    std::optional<KestrelWebSocketTokenRecord> record =
        browser_context->ValidateKestrelWebSocketToken(it.GetUnescapedValue());
    if (!record) {
      result.status = KestrelWebSocketTokenResult::Status::kRejected;
      return result;
    }
    // The pairs left are canonical already: no need to parse them again.
    const std::string query =
        RemoveQueryPair(url->query_piece(), it.pair_begin(), it.pair_length());
    *url = url->ReplaceCanonicalQuery(
        query.empty() ? std::nullopt : std::optional<std::string_view>(query));
    // By now the URL has lost the pair, and an emptied query was passed as nullopt so that the '?'
    // goes too: "/s?" plus the token pair becomes "/s".
    result.status = KestrelWebSocketTokenResult::Status::kAccepted;
    result.record = std::move(*record);
    return result;
  }
  return result;
}

// The weak pointer is null both for a worker and for a frame that has gone. `has_frame_` keeps the
// two apart for Connect.
WebSocketConnectorImpl::WebSocketConnectorImpl(
    int process_id,
    RenderFrameHostImpl* frame,
    const url::Origin& origin,
    const net::IsolationInfo& isolation_info)
    : process_id_(process_id),
      has_frame_(frame != nullptr),
      frame_(frame ? frame->GetWeakPtr() : nullptr),
      origin_(origin),
      isolation_info_(isolation_info) {}

WebSocketConnectorImpl::~WebSocketConnectorImpl() = default;

void WebSocketConnectorImpl::Connect(
    const GURL& url,
    const std::vector<std::string>& requested_protocols,
    const std::optional<std::string>& user_agent,
    network::mojom::WebSocketHandshakeClientRemote handshake_client,
    const std::optional<base::UnguessableToken>& throttling_profile_id,
    uint32_t options) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The connector holds only the id, so the process may have ended since it was made.
  RenderProcessHost* process = RenderProcessHost::FromID(process_id_);
  if (!process) {
    return;
  }
  RenderFrameHostImpl* frame = frame_.get();
  if (has_frame_ && !frame) {
    return;
  }

  // Working copies: an accepted record changes this request alone, and the next one starts from
  // the connector's own values again.
  GURL connect_url = url;
  url::Origin origin = origin_;
  net::IsolationInfo isolation_info = isolation_info_;
  std::string kestrel_partition_id;
  KestrelWebSocketTokenResult token =
      ApplyWebSocketToken(process->GetBrowserContext(), origin_, &connect_url);
  switch (token.status) {
    case KestrelWebSocketTokenResult::Status::kNoToken:
      break;
    case KestrelWebSocketTokenResult::Status::kRejected:
      LOG(WARNING) << "Kestrel WebSocket token invalid or expired";
      return;
    case KestrelWebSocketTokenResult::Status::kAccepted: {
      if (!token.record.origin.empty()) {
        origin = url::Origin::Create(GURL(token.record.origin));
      }
      // A site that is empty or does not parse leaves the connector's isolation info in place,
      // while the record's origin and partition still apply.
      GURL site_for_cookies_url(token.record.site_for_cookies);
      if (!token.record.site_for_cookies.empty() &&
          site_for_cookies_url.is_valid()) {
        const url::Origin site_origin =
            url::Origin::Create(site_for_cookies_url);
        // The site's origin serves as both top frame and frame; the nonce is carried over from the
        // connector's isolation info.
        isolation_info = net::IsolationInfo::Create(
            net::IsolationInfo::RequestType::kOther, site_origin, site_origin,
            net::SiteForCookies::FromOrigin(site_origin),
            isolation_info_.nonce());
      }
      kestrel_partition_id = std::move(token.record.partition_id);
      break;
    }
  }

  if (!connect_url.SchemeIsWSOrWSS()) {
    mojo::ReportBadMessage("Invalid scheme.");
    return;
  }
  if (!AreValidProtocols(requested_protocols)) {
    mojo::ReportBadMessage("Invalid protocols.");
    return;
  }
  // This tests the isolation info that will be used, be it the connector's or the one built above
  // with kOther.
  if (isolation_info.request_type() !=
      net::IsolationInfo::RequestType::kOther) {
    mojo::ReportBadMessage(
        "WebSocket's IsolationInfo::RequestType must be kOther");
    return;
  }

  ContentBrowserClient* client = GetContentClient()->browser();
  // The bound arguments are copies and the target is static, so the embedder may run the callback
  // after this connector is gone. It supplies the last three arguments itself: URL, headers and
  // handshake client.
  if (client->WillInterceptWebSocket(frame)) {
    client->CreateWebSocket(
        frame,
        base::BindOnce(
            &WebSocketConnectorImpl::ConnectCalledByContentBrowserClient,
            requested_protocols, isolation_info, process_id_, origin, options,
            throttling_profile_id, kestrel_partition_id),
        connect_url, isolation_info.site_for_cookies(), user_agent,
        std::move(handshake_client));
    return;
  }

  std::vector<network::mojom::HttpHeaderPtr> headers;
  // The page's User-Agent has to be in the list before the DevTools overrides run, so that an
  // override of that header can replace it.
  if (user_agent) {
    headers.push_back(std::make_unique<network::mojom::HttpHeader>(
        network::mojom::HttpHeader{"User-Agent", *user_agent}));
  }
  devtools_instrumentation::ApplyNetworkRequestOverrides(
      frame ? frame->frame_tree_node() : nullptr, &headers);
  ConnectCalledByContentBrowserClient(
      requested_protocols, isolation_info, process_id_, origin, options,
      throttling_profile_id, kestrel_partition_id, connect_url,
      std::move(headers), std::move(handshake_client));
}

// static
void WebSocketConnectorImpl::ConnectCalledByContentBrowserClient(
    const std::vector<std::string>& requested_protocols,
    const net::IsolationInfo& isolation_info,
    int process_id,
    const url::Origin& origin,
    uint32_t options,
    const std::optional<base::UnguessableToken>& throttling_profile_id,
    const std::string& kestrel_partition_id,
    const GURL& url,
    std::vector<network::mojom::HttpHeaderPtr> additional_headers,
    network::mojom::WebSocketHandshakeClientRemote handshake_client) {
  // An intercepted request can get here long after Connect returned, so the process is looked up
  // afresh.
  RenderProcessHost* process = RenderProcessHost::FromID(process_id);
  if (!process) {
    return;
  }
  StoragePartition* partition =
      kestrel_partition_id.empty()
          ? process->GetStoragePartition()
          : process->GetBrowserContext()->GetDefaultStoragePartitionForId(
                kestrel_partition_id);
  if (!partition) {
    return;
  }
  partition->GetNetworkContext()->CreateWebSocket(
      url, requested_protocols, isolation_info.site_for_cookies(),
      isolation_info, std::move(additional_headers), process_id, origin,
      options, std::move(handshake_client), throttling_profile_id);
}

}  // namespace content
