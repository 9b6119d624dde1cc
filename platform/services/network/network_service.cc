/*
 * Creates network contexts and keeps a copy of each one's parameters, taken before their ownership
 * moves into the new context.
 */
#include "services/network/network_service.h"

#include "base/check.h"

namespace network {

NetworkService::NetworkService() = default;

NetworkService::~NetworkService() = default;

std::unique_ptr<NetworkContext> NetworkService::CreateNetworkContext(
    mojom::NetworkContextParamsPtr params) {
  DCHECK(params);
  created_context_params_.push_back(*params);
  return std::make_unique<NetworkContext>(std::move(params));
}

}  // namespace network
