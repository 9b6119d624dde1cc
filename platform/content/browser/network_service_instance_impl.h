#ifndef CONTENT_BROWSER_NETWORK_SERVICE_INSTANCE_IMPL_H_
#define CONTENT_BROWSER_NETWORK_SERVICE_INSTANCE_IMPL_H_

#include <memory>

#include "services/network/network_context.h"
#include "services/network/network_service.h"
#include "services/network/public/mojom/network_context.mojom.h"

namespace content {

// The browser's network service: one in-process instance for the life of
// the process, used on the UI thread.
network::NetworkService* GetNetworkService();

// A new network context of the network service, with `params`.
std::unique_ptr<network::NetworkContext> CreateNetworkContextInNetworkService(
    network::mojom::NetworkContextParamsPtr params);

}  // namespace content

#endif  // CONTENT_BROWSER_NETWORK_SERVICE_INSTANCE_IMPL_H_
