#ifndef NET_BASE_ISOLATION_INFO_H_
#define NET_BASE_ISOLATION_INFO_H_

#include <optional>

#include "base/unguessable_token.h"
#include "net/cookies/site_for_cookies.h"
#include "url/origin.h"

namespace net {

// What a request is isolated by: the kind of request, the top frame's and
// the frame's origins, the site for cookies and an optional nonce that
// keeps the request's state apart from everything without that nonce.
class IsolationInfo {
 public:
  enum class RequestType {
    // A navigation of a main frame.
    kMainFrame,
    // A navigation of a subframe.
    kSubFrame,
    // Everything else (subresources, WebSockets, workers' requests).
    kOther,
  };

  // Request type kOther with no origins, a null site for cookies and no
  // nonce.
  IsolationInfo();
  IsolationInfo(const IsolationInfo&);
  IsolationInfo& operator=(const IsolationInfo&);
  ~IsolationInfo();

  static IsolationInfo Create(
      RequestType request_type,
      const url::Origin& top_frame_origin,
      const url::Origin& frame_origin,
      const SiteForCookies& site_for_cookies,
      const std::optional<base::UnguessableToken>& nonce = std::nullopt);

  RequestType request_type() const { return request_type_; }
  const std::optional<url::Origin>& top_frame_origin() const {
    return top_frame_origin_;
  }
  const std::optional<url::Origin>& frame_origin() const {
    return frame_origin_;
  }
  const SiteForCookies& site_for_cookies() const { return site_for_cookies_; }
  const std::optional<base::UnguessableToken>& nonce() const { return nonce_; }

  friend bool operator==(const IsolationInfo&, const IsolationInfo&) = default;

 private:
  RequestType request_type_ = RequestType::kOther;
  std::optional<url::Origin> top_frame_origin_;
  std::optional<url::Origin> frame_origin_;
  SiteForCookies site_for_cookies_;
  std::optional<base::UnguessableToken> nonce_;
};

}  // namespace net

#endif  // NET_BASE_ISOLATION_INFO_H_
