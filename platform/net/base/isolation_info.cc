/*
 * Defines the special members of the isolation record and the factory that fills a
 * default-constructed one.
 */
#include "net/base/isolation_info.h"

namespace net {

IsolationInfo::IsolationInfo() = default;
IsolationInfo::IsolationInfo(const IsolationInfo&) = default;
IsolationInfo& IsolationInfo::operator=(const IsolationInfo&) = default;
IsolationInfo::~IsolationInfo() = default;

IsolationInfo IsolationInfo::Create(
    RequestType request_type,
    const url::Origin& top_frame_origin,
    const url::Origin& frame_origin,
    const SiteForCookies& site_for_cookies,
    const std::optional<base::UnguessableToken>& nonce) {
  IsolationInfo info;
  info.request_type_ = request_type;
  // Assigning engages the optional, so a created object has both origins set, even opaque ones,
  // and differs from a default-constructed object.
  info.top_frame_origin_ = top_frame_origin;
  info.frame_origin_ = frame_origin;
  info.site_for_cookies_ = site_for_cookies;
  info.nonce_ = nonce;
  return info;
}

}  // namespace net
