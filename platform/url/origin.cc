#include "url/origin.h"

#include <atomic>
#include <string>
#include <utility>

#include "url/url_constants.h"
#include "url/url_util.h"

namespace url {

namespace {

bool IsTupleScheme(std::string_view scheme) {
  return IsStandardScheme(scheme) && scheme != kFileScheme;
}

uint64_t NextNonce() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Origin::Origin() : nonce_(NextNonce()) {}

Origin::Origin(std::string scheme, std::string host, uint16_t port)
    : opaque_(false),
      scheme_(std::move(scheme)),
      host_(std::move(host)),
      port_(port) {}

Origin::Origin(const Origin&) = default;
Origin& Origin::operator=(const Origin&) = default;
Origin::~Origin() = default;

// static
Origin Origin::Create(const GURL& url) {
  if (!url.is_valid())
    return Origin();
  if (url.SchemeIsBlob()) {
    // "blob:https://a.example/uuid" belongs to https://a.example.
    const GURL inner(url.path_piece());
    if (inner.is_valid() && !inner.SchemeIsBlob())
      return Create(inner);
    return Origin();
  }
  if (!IsTupleScheme(url.scheme_piece()) || !url.has_host())
    return Origin();
  int port = url.EffectiveIntPort();
  if (DefaultPortForScheme(url.scheme_piece()) == PORT_UNSPECIFIED) {
    // The engine's schemes have no ports: one named makes no origin.
    if (url.has_port())
      return Origin();
    port = 0;
  }
  return Origin(url.scheme(), url.host(), static_cast<uint16_t>(port));
}

// static
Origin Origin::Create(std::string_view url) {
  return Create(GURL(url));
}

std::string Origin::Serialize() const {
  if (opaque_)
    return "null";
  std::string result = scheme_ + "://" + host_;
  const int default_port = DefaultPortForScheme(scheme_);
  if (default_port != PORT_UNSPECIFIED && port_ != default_port)
    result += ":" + std::to_string(port_);
  return result;
}

GURL Origin::GetURL() const {
  if (opaque_)
    return GURL();
  return GURL(Serialize() + "/");
}

bool Origin::IsSameOriginWith(const Origin& other) const {
  if (opaque_ || other.opaque_)
    return opaque_ == other.opaque_ && nonce_ == other.nonce_;
  return scheme_ == other.scheme_ && host_ == other.host_ &&
         port_ == other.port_;
}

}  // namespace url
