#ifndef CONTENT_PUBLIC_BROWSER_CONTENT_BROWSER_CLIENT_H_
#define CONTENT_PUBLIC_BROWSER_CONTENT_BROWSER_CLIENT_H_

#include <optional>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "content/public/browser/speech_recognition_session_config.h"
#include "content/public/browser/storage_partition_config.h"
#include "net/cookies/site_for_cookies.h"
#include "services/network/public/mojom/network_context.mojom.h"
#include "services/network/public/mojom/websocket.mojom.h"
#include "url/gurl.h"

namespace content {

class BrowserContext;
class RenderFrameHostImpl;

// The embedder's hooks into the browser side of the content layer.
class ContentBrowserClient {
 public:
  ContentBrowserClient();
  ContentBrowserClient(const ContentBrowserClient&) = delete;
  ContentBrowserClient& operator=(const ContentBrowserClient&) = delete;
  virtual ~ContentBrowserClient();

  // The partition configuration of `site` (a non-empty site URL) within
  // the partition id `kestrel_id`. An off-the-record context needs an
  // in-memory configuration. By default: the default configuration of the
  // id.
  virtual StoragePartitionConfig GetStoragePartitionConfigForSite(
      BrowserContext* browser_context,
      const GURL& site,
      const std::string& kestrel_id);

  // Whether a cross-origin-isolated page of `url` gets the application
  // isolation level. By default: no.
  virtual bool ShouldUrlUseApplicationIsolationLevel(
      BrowserContext* browser_context,
      const GURL& url);

  // Fills in the parameters of the network context of the partition
  // `config` of `browser_context`, before the content layer adds its own.
  // By default: nothing.
  virtual void ConfigureNetworkContextParams(
      BrowserContext* browser_context,
      bool in_memory,
      const StoragePartitionConfig& config,
      network::mojom::NetworkContextParams* network_context_params);

  // Asked as a speech recognition session `config` of `browser_context`
  // starts: a non-empty answer has the session use the product's speech
  // service. By default: "".
  virtual std::string GetKestrelSpeechRecognitionConfig(
      BrowserContext* browser_context,
      const SpeechRecognitionSessionConfig& config);

  // Makes the WebSocket of an intercepted connect request: the URL, the
  // request headers and the handshake client it goes on with.
  using WebSocketFactory = base::OnceCallback<void(
      const GURL& url,
      std::vector<network::mojom::HttpHeaderPtr> headers,
      network::mojom::WebSocketHandshakeClientRemote handshake_client)>;

  // Whether the embedder takes over the WebSocket connect requests of
  // `frame` (null for a worker's). By default: no.
  virtual bool WillInterceptWebSocket(RenderFrameHostImpl* frame);

  // An intercepted connect request: the embedder runs `factory` when it
  // wants the WebSocket made (or drops it). Only called when
  // WillInterceptWebSocket() said yes. By default: runs `factory` with
  // the URL, a "User-Agent" header when one is given, and the client.
  virtual void CreateWebSocket(
      RenderFrameHostImpl* frame,
      WebSocketFactory factory,
      const GURL& url,
      const net::SiteForCookies& site_for_cookies,
      const std::optional<std::string>& user_agent,
      network::mojom::WebSocketHandshakeClientRemote handshake_client);
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_CONTENT_BROWSER_CLIENT_H_
