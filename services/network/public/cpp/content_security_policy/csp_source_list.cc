#include "services/network/public/cpp/content_security_policy/csp_source_list.h"

#include "extensions/common/kestrel_ui_extension.h"
#include "services/network/public/cpp/content_security_policy/csp_source.h"

namespace network {

namespace {

constexpr CSPCheckResult kAllowed = {true, false};
constexpr CSPCheckResult kAllowedByWildcard = {true, true};
constexpr CSPCheckResult kBlocked = {false, false};

bool IsNetworkScheme(const GURL& url) {
  return url.SchemeIsHTTPOrHTTPS() || url.SchemeIsWSOrWSS();
}

}  // namespace

CSPCheckResult CheckCSPSourceList(mojom::CSPDirectiveName directive_name,
                                  const mojom::CSPSourceList& source_list,
                                  const GURL& url,
                                  const mojom::CSPSource& self_source,
                                  bool has_followed_redirect) {
  // The decision waits until every redirect has been followed.
  if (source_list.allow_response_redirects && !has_followed_redirect)
    return kAllowed;

  if (source_list.allow_star) {
    // The wildcard matches the network schemes.
    if (IsNetworkScheme(url))
      return kAllowedByWildcard;
    // A page whose ancestors may be anything may be framed by the UI
    // extension's pages.
    if (directive_name == mojom::CSPDirectiveName::kFrameAncestors &&
        extensions::StartsWithUiExtensionOrigin(url.possibly_invalid_spec())) {
      return kAllowedByWildcard;
    }
    // And the page's own scheme, unless that is "file".
    if (!self_source.scheme.empty() && !url.SchemeIsFile() &&
        url.SchemeIs(self_source.scheme)) {
      return kAllowedByWildcard;
    }
  }

  if (source_list.allow_self &&
      CheckCSPSource(self_source, url, self_source, has_followed_redirect)) {
    return kAllowed;
  }

  for (const mojom::CSPSource& source : source_list.sources) {
    if (CheckCSPSource(source, url, self_source, has_followed_redirect))
      return kAllowed;
  }
  return kBlocked;
}

}  // namespace network
