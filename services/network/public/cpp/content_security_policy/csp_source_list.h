#ifndef SERVICES_NETWORK_PUBLIC_CPP_CONTENT_SECURITY_POLICY_CSP_SOURCE_LIST_H_
#define SERVICES_NETWORK_PUBLIC_CPP_CONTENT_SECURITY_POLICY_CSP_SOURCE_LIST_H_

#include "services/network/public/mojom/content_security_policy.mojom.h"
#include "url/gurl.h"

namespace network {

struct CSPCheckResult {
  bool allowed = false;
  // Set when the list's wildcard "*" allowed the URL.
  bool allowed_by_wildcard = false;

  friend bool operator==(const CSPCheckResult&,
                         const CSPCheckResult&) = default;
};

// Checks `url` against `source_list` for the directive `directive_name`;
// `self_source` is the page's own origin. A list that allows redirects
// allows every URL until the redirects have been followed. The wildcard
// also admits the built-in UI extension's pages as frame ancestors.
CSPCheckResult CheckCSPSourceList(mojom::CSPDirectiveName directive_name,
                                  const mojom::CSPSourceList& source_list,
                                  const GURL& url,
                                  const mojom::CSPSource& self_source,
                                  bool has_followed_redirect = false);

}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_CPP_CONTENT_SECURITY_POLICY_CSP_SOURCE_LIST_H_
