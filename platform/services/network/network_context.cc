#include "services/network/network_context.h"

#include "base/check.h"

namespace network {

NetworkContext::NetworkContext(mojom::NetworkContextParamsPtr params)
    : params_(std::move(params)) {
  DCHECK(params_);
}

NetworkContext::~NetworkContext() = default;

}  // namespace network
