#ifndef SERVICES_NETWORK_PUBLIC_MOJOM_URL_RESPONSE_HEAD_MOJOM_H_
#define SERVICES_NETWORK_PUBLIC_MOJOM_URL_RESPONSE_HEAD_MOJOM_H_

#include <memory>

#include "base/memory/scoped_refptr.h"
#include "net/http/http_response_headers.h"

namespace network::mojom {

// What arrived with a response before its body.
struct URLResponseHead {
  scoped_refptr<net::HttpResponseHeaders> headers;
};
using URLResponseHeadPtr = std::unique_ptr<URLResponseHead>;

}  // namespace network::mojom

#endif  // SERVICES_NETWORK_PUBLIC_MOJOM_URL_RESPONSE_HEAD_MOJOM_H_
