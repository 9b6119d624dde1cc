/*
 * Installs itself as the process-wide browser client on construction and then answers the content
 * layer's hooks from scripted values. Several hooks log their arguments before answering, so a
 * test scripts an answer, runs the code and compares the log. An intercepted WebSocket is stored
 * whole instead, with its factory and handshake client, and goes no further until the test acts on
 * it.
 */
#include "content/public/test/test_content_browser_client.h"

#include <algorithm>

#include "content/public/common/content_client.h"
#include "url/origin.h"

namespace content {

// Installing `this` returns the client it displaced, so nested instances must be destroyed in
// reverse order of creation; otherwise a destroyed client could be put back.
TestContentBrowserClient::TestContentBrowserClient()
    : previous_(SetBrowserClientForTesting(this)) {}

TestContentBrowserClient::~TestContentBrowserClient() {
  SetBrowserClientForTesting(previous_);
}

void TestContentBrowserClient::SetStoragePartitionConfigForSite(
    const GURL& site,
    const std::string& kestrel_id,
    const StoragePartitionConfig& config) {
  // Keying on the possibly invalid spec lets empty or invalid site URLs be scripted too. A second
  // call for the same pair overwrites the first.
  configs_.insert_or_assign({site.possibly_invalid_spec(), kestrel_id}, config);
}

StoragePartitionConfig
TestContentBrowserClient::GetStoragePartitionConfigForSite(
    BrowserContext* browser_context,
    const GURL& site,
    const std::string& kestrel_id) {
  config_requests_.push_back({browser_context, site, kestrel_id});
  auto it = configs_.find({site.possibly_invalid_spec(), kestrel_id});
  if (it != configs_.end()) {
    return it->second;
  }
  return StoragePartitionConfig::CreateDefault(browser_context, kestrel_id);
}

bool TestContentBrowserClient::ShouldUrlUseApplicationIsolationLevel(
    BrowserContext* browser_context,
    const GURL& url) {
  // The match is on exact text. An https origin serializes without a path or trailing slash, so a
  // scripted https string ending in "/" never matches.
  return std::ranges::count(isolated_application_origins_,
                            url::Origin::Create(url).Serialize()) > 0;
}

void TestContentBrowserClient::ConfigureNetworkContextParams(
    BrowserContext* browser_context,
    bool in_memory,
    const StoragePartitionConfig& config,
    network::mojom::NetworkContextParams* network_context_params) {
  network_context_requests_.push_back(config);
  network_context_params->cors_exempt_header_list.push_back("X-Embedder");
  // With nothing scripted, the caller's own proxy configuration stays as it was.
  if (initial_proxy_config_) {
    network_context_params->initial_proxy_config = *initial_proxy_config_;
  }
}

std::string TestContentBrowserClient::GetKestrelSpeechRecognitionConfig(
    BrowserContext* browser_context,
    const SpeechRecognitionSessionConfig& config) {
  speech_config_requests_.push_back({browser_context, config});
  return speech_config_answer_;
}

TestContentBrowserClient::InterceptedWebSocket::InterceptedWebSocket() =
    default;
TestContentBrowserClient::InterceptedWebSocket::InterceptedWebSocket(
    InterceptedWebSocket&&) = default;
TestContentBrowserClient::InterceptedWebSocket&
TestContentBrowserClient::InterceptedWebSocket::operator=(
    InterceptedWebSocket&&) = default;
TestContentBrowserClient::InterceptedWebSocket::~InterceptedWebSocket() =
    default;

bool TestContentBrowserClient::WillInterceptWebSocket(
    RenderFrameHostImpl* frame) {
  return intercept_websockets_;
}

void TestContentBrowserClient::CreateWebSocket(
    RenderFrameHostImpl* frame,
    WebSocketFactory factory,
    const GURL& url,
    const net::SiteForCookies& site_for_cookies,
    const std::optional<std::string>& user_agent,
    network::mojom::WebSocketHandshakeClientRemote handshake_client) {
  InterceptedWebSocket intercepted;
  intercepted.frame = frame;
  intercepted.factory = std::move(factory);
  intercepted.url = url;
  intercepted.site_for_cookies = site_for_cookies;
  intercepted.user_agent = user_agent;
  intercepted.handshake_client = std::move(handshake_client);
  // Must be moved: declaring only move operations leaves InterceptedWebSocket without a copy
  // constructor.
  intercepted_websockets_.push_back(std::move(intercepted));
}

}  // namespace content
