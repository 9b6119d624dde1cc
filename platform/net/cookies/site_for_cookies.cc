/*
 * Derives the cookie site from an origin; null_ is cleared only once site_ is set.
 */
#include "net/cookies/site_for_cookies.h"

namespace net {

SiteForCookies SiteForCookies::FromOrigin(const url::Origin& origin) {
  SiteForCookies result;
  if (origin.opaque()) {
    return result;
  }
  result.site_ = SchemefulSite(origin);
  result.null_ = false;
  return result;
}

}  // namespace net
