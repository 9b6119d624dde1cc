#include "content/public/browser/content_browser_client.h"

namespace content {

ContentBrowserClient::ContentBrowserClient() = default;
ContentBrowserClient::~ContentBrowserClient() = default;

StoragePartitionConfig ContentBrowserClient::GetStoragePartitionConfigForSite(
    BrowserContext* browser_context,
    const GURL& site,
    const std::string& kestrel_id) {
  return StoragePartitionConfig::CreateDefault(browser_context, kestrel_id);
}

bool ContentBrowserClient::ShouldUrlUseApplicationIsolationLevel(
    BrowserContext* browser_context,
    const GURL& url) {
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

}  // namespace content
