#ifndef SERVICES_NETWORK_PUBLIC_MOJOM_NETWORK_CONTEXT_MOJOM_H_
#define SERVICES_NETWORK_PUBLIC_MOJOM_NETWORK_CONTEXT_MOJOM_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/proxy_resolution/proxy_config_with_annotation.h"

namespace network::mojom {

// What a network context is created with.
struct NetworkContextParams {
  static std::unique_ptr<NetworkContextParams> New() {
    return std::make_unique<NetworkContextParams>();
  }

  // The proxy configuration the context starts with; without one it
  // connects directly until it is told otherwise.
  std::optional<net::ProxyConfigWithAnnotation> initial_proxy_config;
  // Request headers that pass CORS checks without a preflight.
  std::vector<std::string> cors_exempt_header_list;
};

using NetworkContextParamsPtr = std::unique_ptr<NetworkContextParams>;

}  // namespace network::mojom

#endif  // SERVICES_NETWORK_PUBLIC_MOJOM_NETWORK_CONTEXT_MOJOM_H_
