#ifndef NET_COOKIES_SITE_FOR_COOKIES_H_
#define NET_COOKIES_SITE_FOR_COOKIES_H_

#include "net/base/schemeful_site.h"
#include "url/origin.h"

namespace net {

// The site a request counts as first-party to for cookies. A null one
// (the default, or one made from an opaque origin) matches no site.
class SiteForCookies {
 public:
  SiteForCookies() = default;

  static SiteForCookies FromOrigin(const url::Origin& origin);

  bool IsNull() const { return null_; }
  const SchemefulSite& site() const { return site_; }

  friend bool operator==(const SiteForCookies&,
                         const SiteForCookies&) = default;

 private:
  SchemefulSite site_;
  bool null_ = true;
};

}  // namespace net

#endif  // NET_COOKIES_SITE_FOR_COOKIES_H_
