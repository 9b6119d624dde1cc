/*
 * Sets up the network side of a storage partition. The constructor builds the network context: the
 * embedder fills in the parameters, then the purpose header is added, and last the browser
 * context's proxy list can set a proxy for the partition's domain. The loader factory for the
 * browser process is made on the first request for it and then kept.
 */
#include "content/browser/storage_partition_impl.h"

#include <string_view>

#include "content/browser/network_service_instance_impl.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/common/content_client.h"
#include "net/proxy_resolution/proxy_config.h"
#include "net/proxy_resolution/proxy_config_with_annotation.h"
#include "net/traffic_annotation/network_traffic_annotation.h"
#include "url/gurl.h"

namespace content {

namespace {

// The header that names why a request is made (a prefetch, for one).
constexpr char kCorsExemptPurposeHeaderName[] = "Purpose";

constexpr std::string_view kPacUrlPrefix = "pac+";

}  // namespace

// Picks the first entry whose partition_id equals `partition_domain` and whose proxy is not empty.
// With no such entry, `params` keeps the proxy configuration it came with.
void ApplyPartitionProxyList(const base::Value::List& proxy_list,
                             const std::string& partition_domain,
                             network::mojom::NetworkContextParams* params) {
  // Points into `proxy_list`, so the list has to stay unchanged until the function is done.
  const std::string* selected = nullptr;
  for (const base::Value& entry : proxy_list) {
    const base::Value::Dict* dict = entry.GetIfDict();
    if (!dict) {
      continue;
    }
    const std::string* id = dict->FindString("partition_id");
    const std::string* proxy = dict->FindString("proxy");
    // A missing partition_id counts as the empty one, so such an entry applies to the partition
    // with the empty domain.
    if (!proxy || (id ? *id : std::string()) != partition_domain) {
      continue;
    }
    // Goes on instead of stopping, so a later entry with the same id can still be chosen.
    if (proxy->empty()) {
      continue;
    }
    selected = proxy;
    break;
  }
  if (!selected) {
    return;
  }

  net::ProxyConfig proxy_config;
  const std::string_view text = *selected;
  bool has_pac_url = false;
  if (text.starts_with(kPacUrlPrefix)) {
    // The PAC URL is the text after the four-character prefix.
    GURL pac_url(text.substr(kPacUrlPrefix.size()));
    if (pac_url.is_valid()) {
      proxy_config.set_pac_url(pac_url);
      proxy_config.set_pac_mandatory(false);
      has_pac_url = true;
    }
  }
  if (!has_pac_url) {
    proxy_config.proxy_rules().ParseFromString(text);
  }
  params->initial_proxy_config =
      net::ProxyConfigWithAnnotation(proxy_config, MISSING_TRAFFIC_ANNOTATION);
}

std::unique_ptr<network::NetworkContext> StoragePartitionInitNetworkContext(
    BrowserContext* browser_context,
    const StoragePartitionConfig& config) {
  network::mojom::NetworkContextParamsPtr context_params =
      network::mojom::NetworkContextParams::New();
  GetContentClient()->browser()->ConfigureNetworkContextParams(
      browser_context, config.in_memory(), config, context_params.get());
  context_params->cors_exempt_header_list.push_back(
      kCorsExemptPurposeHeaderName);
  // Has to follow the embedder's call, since a matching entry overwrites an initial proxy
  // configuration set there.
  ApplyPartitionProxyList(browser_context->GetPartitionProxyList(),
                          config.partition_domain(), context_params.get());
  return CreateNetworkContextInNetworkService(std::move(context_params));
}

StoragePartitionImpl::StoragePartitionImpl(BrowserContext* browser_context,
                                           const StoragePartitionConfig& config)
    : browser_context_(browser_context),
      config_(config),
      service_worker_context_(this),
      platform_notification_context_(browser_context, &service_worker_context_),
      network_context_(
          StoragePartitionInitNetworkContext(browser_context, config)) {}

StoragePartitionImpl::~StoragePartitionImpl() = default;

const StoragePartitionConfig& StoragePartitionImpl::GetConfig() const {
  return config_;
}

BrowserContext* StoragePartitionImpl::browser_context() const {
  return browser_context_;
}

scoped_refptr<network::SharedURLLoaderFactory>
StoragePartitionImpl::GetURLLoaderFactoryForBrowserProcess() {
  // Later calls return this same factory, so callers can compare it by pointer.
  if (!url_loader_factory_for_browser_process_) {
    url_loader_factory_for_browser_process_ =
        network::CreateNetworkURLLoaderFactory(network::NetworkOptions());
  }
  return url_loader_factory_for_browser_process_;
}

}  // namespace content
