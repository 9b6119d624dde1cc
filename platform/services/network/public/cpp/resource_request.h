#ifndef SERVICES_NETWORK_PUBLIC_CPP_RESOURCE_REQUEST_H_
#define SERVICES_NETWORK_PUBLIC_CPP_RESOURCE_REQUEST_H_

#include <string>

#include "url/gurl.h"

namespace network {

namespace mojom {
// Whether a request carries credentials (cookies). This layer keeps no
// cookies, so no request carries any.
enum class CredentialsMode { kOmit, kSameOrigin, kInclude };
}  // namespace mojom

struct ResourceRequest {
  std::string method = "GET";
  GURL url;
  // net/base/load_flags.h.
  int load_flags = 0;
  mojom::CredentialsMode credentials_mode = mojom::CredentialsMode::kInclude;
};

}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_CPP_RESOURCE_REQUEST_H_
