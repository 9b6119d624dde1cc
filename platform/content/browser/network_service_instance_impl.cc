#include "content/browser/network_service_instance_impl.h"

namespace content {

network::NetworkService* GetNetworkService() {
  // Leaked on purpose: it lives as long as the process.
  static network::NetworkService* const service = new network::NetworkService();
  return service;
}

std::unique_ptr<network::NetworkContext> CreateNetworkContextInNetworkService(
    network::mojom::NetworkContextParamsPtr params) {
  return GetNetworkService()->CreateNetworkContext(std::move(params));
}

}  // namespace content
