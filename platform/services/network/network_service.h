#ifndef SERVICES_NETWORK_NETWORK_SERVICE_H_
#define SERVICES_NETWORK_NETWORK_SERVICE_H_

#include <memory>
#include <vector>

#include "services/network/network_context.h"
#include "services/network/public/mojom/network_context.mojom.h"

namespace network {

// The network service, in process, used on the browser's UI thread. It
// keeps a copy of the parameters of every context it creates, in the order
// of creation.
class NetworkService {
 public:
  NetworkService();
  NetworkService(const NetworkService&) = delete;
  NetworkService& operator=(const NetworkService&) = delete;
  ~NetworkService();

  std::unique_ptr<NetworkContext> CreateNetworkContext(
      mojom::NetworkContextParamsPtr params);

  const std::vector<mojom::NetworkContextParams>& created_context_params()
      const {
    return created_context_params_;
  }

 private:
  std::vector<mojom::NetworkContextParams> created_context_params_;
};

}  // namespace network

#endif  // SERVICES_NETWORK_NETWORK_SERVICE_H_
