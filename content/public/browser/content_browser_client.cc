/*
 * Supplies the embedder hooks' default behavior, which leaves pages unisolated, network parameters
 * untouched and WebSockets unintercepted. Partitions are separated by partition id alone. An
 * embedder changes a decision by overriding its hook; CreateWebSocket still completes the
 * connection request by handing it to the factory it was given.
 */
#include "content/public/browser/content_browser_client.h"

#include <memory>
#include <utility>

namespace content {

ContentBrowserClient::ContentBrowserClient() = default;
ContentBrowserClient::~ContentBrowserClient() = default;

StoragePartitionConfig ContentBrowserClient::GetStoragePartitionConfigForSite(
    BrowserContext* browser_context,
    const GURL& site,
    const std::string& kestrel_id) {
  // The site plays no part: two sites asked about with the id "q" get the same default partition.
  return StoragePartitionConfig::CreateDefault(browser_context, kestrel_id);
}

bool ContentBrowserClient::ShouldUrlUseApplicationIsolationLevel(
    BrowserContext* browser_context,
    const GURL& url) {
  // With false, a new site instance from SharedWorkerServiceImpl::CreateWorker is non-isolated.
  return false;
}

void ContentBrowserClient::ConfigureNetworkContextParams(
    BrowserContext* browser_context,
    bool in_memory,
    const StoragePartitionConfig& config,
    network::mojom::NetworkContextParams* network_context_params) {}

std::string ContentBrowserClient::GetKestrelSpeechRecognitionConfig(
    BrowserContext* browser_context,
    const SpeechRecognitionSessionConfig& config) {
  return std::string();
}

bool ContentBrowserClient::WillInterceptWebSocket(RenderFrameHostImpl* frame) {
  return false;
}

void ContentBrowserClient::CreateWebSocket(
    RenderFrameHostImpl* frame,
    WebSocketFactory factory,
    const GURL& url,
    const net::SiteForCookies& site_for_cookies,
    const std::optional<std::string>& user_agent,
    network::mojom::WebSocketHandshakeClientRemote handshake_client) {
  std::vector<network::mojom::HttpHeaderPtr> headers;
  // A present but empty user agent still adds a header; only nullopt leaves the list empty.
  if (user_agent) {
    headers.push_back(std::make_unique<network::mojom::HttpHeader>(
        network::mojom::HttpHeader{"User-Agent", *user_agent}));
  }
  std::move(factory).Run(url, std::move(headers), std::move(handshake_client));
}

}  // namespace content
