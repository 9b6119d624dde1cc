#ifndef NET_BASE_SCHEMEFUL_SITE_H_
#define NET_BASE_SCHEMEFUL_SITE_H_

#include <string>

#include "url/gurl.h"
#include "url/origin.h"

namespace net {

// The site of an origin: its scheme and host, without the port. There are
// no public suffixes here, so the whole host stands for the registrable
// domain. An opaque origin's site is opaque and equals only its copies.
class SchemefulSite {
 public:
  SchemefulSite() = default;
  explicit SchemefulSite(const url::Origin& origin);

  bool opaque() const { return origin_.opaque(); }
  // "scheme://host"; "null" for an opaque site.
  std::string Serialize() const;
  // The site as a URL ("scheme://host/"); empty for an opaque site.
  GURL GetURL() const;

  friend bool operator==(const SchemefulSite&, const SchemefulSite&) = default;

 private:
  // The origin with its port reduced to the scheme's default.
  url::Origin origin_;
};

}  // namespace net

#endif  // NET_BASE_SCHEMEFUL_SITE_H_
