#ifndef SERVICES_NETWORK_NETWORK_CONTEXT_H_
#define SERVICES_NETWORK_NETWORK_CONTEXT_H_

#include "services/network/public/mojom/network_context.mojom.h"

namespace network {

// One network context: the state requests of one storage partition share.
// Here it holds the parameters it was created with.
class NetworkContext {
 public:
  explicit NetworkContext(mojom::NetworkContextParamsPtr params);
  NetworkContext(const NetworkContext&) = delete;
  NetworkContext& operator=(const NetworkContext&) = delete;
  ~NetworkContext();

  const mojom::NetworkContextParams& params() const { return *params_; }

 private:
  const mojom::NetworkContextParamsPtr params_;
};

}  // namespace network

#endif  // SERVICES_NETWORK_NETWORK_CONTEXT_H_
