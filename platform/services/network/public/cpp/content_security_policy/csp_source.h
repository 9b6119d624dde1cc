#ifndef SERVICES_NETWORK_PUBLIC_CPP_CONTENT_SECURITY_POLICY_CSP_SOURCE_H_
#define SERVICES_NETWORK_PUBLIC_CPP_CONTENT_SECURITY_POLICY_CSP_SOURCE_H_

#include <string_view>

#include "services/network/public/mojom/content_security_policy.mojom.h"
#include "url/gurl.h"

namespace network {

// The directive's name in a policy ("frame-ancestors"); empty for kUnknown.
std::string_view ToString(mojom::CSPDirectiveName name);

// The directive named `name`, kUnknown for any other text.
mojom::CSPDirectiveName ToCSPDirectiveName(std::string_view name);

// True when `url` matches `source` (CSP3: scheme, host with its wildcard,
// port and path), `self_source` standing for the page's own origin. After a
// redirect the path is not compared.
bool CheckCSPSource(const mojom::CSPSource& source,
                    const GURL& url,
                    const mojom::CSPSource& self_source,
                    bool has_followed_redirect);

}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_CPP_CONTENT_SECURITY_POLICY_CSP_SOURCE_H_
