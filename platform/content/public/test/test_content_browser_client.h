#ifndef CONTENT_PUBLIC_TEST_TEST_CONTENT_BROWSER_CLIENT_H_
#define CONTENT_PUBLIC_TEST_TEST_CONTENT_BROWSER_CLIENT_H_

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/public/browser/content_browser_client.h"

namespace content {

// The embedder's browser client for tests, installed for its lifetime (the
// one it replaced comes back at destruction). Its configuration hook
// records each question and answers with the configuration scripted for
// the (site, id) pair, or else with the default configuration of the id.
// Its network-context hook records the partitions it is asked about, adds
// the header "X-Embedder" to the CORS-exempt list and sets the scripted
// initial proxy configuration, if any. When told to, it intercepts
// WebSockets: it records each intercepted request and keeps its factory
// for the test to run or drop.
class TestContentBrowserClient : public ContentBrowserClient {
 public:
  struct ConfigRequest {
    BrowserContext* browser_context;
    GURL site;
    std::string kestrel_id;
    bool operator==(const ConfigRequest&) const = default;
  };

  TestContentBrowserClient();
  ~TestContentBrowserClient() override;

  void SetStoragePartitionConfigForSite(const GURL& site,
                                        const std::string& kestrel_id,
                                        const StoragePartitionConfig& config);
  const std::vector<ConfigRequest>& config_requests() const {
    return config_requests_;
  }
  void ClearConfigRequests() { config_requests_.clear(); }
  // Pages of `origin` get the application isolation level.
  void SetIsolatedApplicationOrigin(const std::string& origin) {
    isolated_application_origins_.push_back(origin);
  }
  void SetInitialProxyConfig(const net::ProxyConfigWithAnnotation& config) {
    initial_proxy_config_ = config;
  }
  const std::vector<StoragePartitionConfig>& network_context_requests() const {
    return network_context_requests_;
  }
  // The speech hook's answer ("" at first) and the questions it had.
  struct SpeechConfigRequest {
    BrowserContext* browser_context;
    SpeechRecognitionSessionConfig config;
  };
  void SetSpeechRecognitionConfigAnswer(const std::string& answer) {
    speech_config_answer_ = answer;
  }
  const std::vector<SpeechConfigRequest>& speech_config_requests() const {
    return speech_config_requests_;
  }
  // One intercepted WebSocket connect request.
  struct InterceptedWebSocket {
    InterceptedWebSocket();
    InterceptedWebSocket(InterceptedWebSocket&&);
    InterceptedWebSocket& operator=(InterceptedWebSocket&&);
    ~InterceptedWebSocket();

    RenderFrameHostImpl* frame = nullptr;
    WebSocketFactory factory;
    GURL url;
    net::SiteForCookies site_for_cookies;
    std::optional<std::string> user_agent;
    network::mojom::WebSocketHandshakeClientRemote handshake_client;
  };
  void SetInterceptWebSockets(bool intercept) {
    intercept_websockets_ = intercept;
  }
  std::vector<InterceptedWebSocket>& intercepted_websockets() {
    return intercepted_websockets_;
  }

  // ContentBrowserClient:
  StoragePartitionConfig GetStoragePartitionConfigForSite(
      BrowserContext* browser_context,
      const GURL& site,
      const std::string& kestrel_id) override;
  bool ShouldUrlUseApplicationIsolationLevel(BrowserContext* browser_context,
                                             const GURL& url) override;
  void ConfigureNetworkContextParams(
      BrowserContext* browser_context,
      bool in_memory,
      const StoragePartitionConfig& config,
      network::mojom::NetworkContextParams* network_context_params) override;
  std::string GetKestrelSpeechRecognitionConfig(
      BrowserContext* browser_context,
      const SpeechRecognitionSessionConfig& config) override;
  bool WillInterceptWebSocket(RenderFrameHostImpl* frame) override;
  void CreateWebSocket(
      RenderFrameHostImpl* frame,
      WebSocketFactory factory,
      const GURL& url,
      const net::SiteForCookies& site_for_cookies,
      const std::optional<std::string>& user_agent,
      network::mojom::WebSocketHandshakeClientRemote handshake_client) override;

 private:
  std::vector<std::string> isolated_application_origins_;
  ContentBrowserClient* const previous_;
  std::map<std::pair<std::string, std::string>, StoragePartitionConfig>
      configs_;
  std::vector<ConfigRequest> config_requests_;
  std::optional<net::ProxyConfigWithAnnotation> initial_proxy_config_;
  std::vector<StoragePartitionConfig> network_context_requests_;
  std::string speech_config_answer_;
  std::vector<SpeechConfigRequest> speech_config_requests_;
  bool intercept_websockets_ = false;
  std::vector<InterceptedWebSocket> intercepted_websockets_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_TEST_TEST_CONTENT_BROWSER_CLIENT_H_
