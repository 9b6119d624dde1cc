/*
 * Reduces an origin to its site by rebuilding it from scheme and host, so origins differing only
 * in port compare equal.
 */
#include "net/base/schemeful_site.h"

namespace net {

SchemefulSite::SchemefulSite(const url::Origin& origin) {
  if (origin.opaque()) {
    origin_ = origin;
    return;
  }
  origin_ = url::Origin::Create(origin.scheme() + "://" + origin.host() + "/");
}

std::string SchemefulSite::Serialize() const {
  return origin_.Serialize();
}

GURL SchemefulSite::GetURL() const {
  return origin_.GetURL();
}

}  // namespace net
