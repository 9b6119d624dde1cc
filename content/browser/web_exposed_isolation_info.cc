/*
 * Represents an isolation state as a value: either not isolated, which is marked by having no
 * origin, or isolated for an origin together with an id and an application flag. Factories build
 * the states, and the compatibility checks all come down to equality. Where an optional is
 * accepted, an empty one sets no requirement and is compatible with everything.
 */
#include "content/browser/web_exposed_isolation_info.h"

#include <tuple>

#include "base/check.h"

namespace content {

// static
WebExposedIsolationInfo WebExposedIsolationInfo::CreateNonIsolated() {
  return WebExposedIsolationInfo();
}

// static
WebExposedIsolationInfo WebExposedIsolationInfo::CreateIsolated(
    const url::Origin& origin,
    const std::string& kestrel_id) {
  return WebExposedIsolationInfo(origin, kestrel_id, false);
}

// static
WebExposedIsolationInfo WebExposedIsolationInfo::CreateIsolatedApplication(
    const url::Origin& origin,
    const std::string& kestrel_id) {
  // Differs from CreateIsolated only in the flag, yet the two results are never equal, even for
  // the same origin and id.
  return WebExposedIsolationInfo(origin, kestrel_id, true);
}

// static
bool WebExposedIsolationInfo::AreCompatible(const WebExposedIsolationInfo& a,
                                            const WebExposedIsolationInfo& b) {
  return a == b;
}

// static
bool WebExposedIsolationInfo::AreCompatible(
    const std::optional<WebExposedIsolationInfo>& a,
    const WebExposedIsolationInfo& b) {
  return !a.has_value() || *a == b;
}

// static
bool WebExposedIsolationInfo::AreCompatible(
    const WebExposedIsolationInfo& a,
    const std::optional<WebExposedIsolationInfo>& b) {
  // Swapping the arguments is enough because compatibility is symmetric.
  return AreCompatible(b, a);
}

// static
bool WebExposedIsolationInfo::AreCompatible(
    const std::optional<WebExposedIsolationInfo>& a,
    const std::optional<WebExposedIsolationInfo>& b) {
  // Not transitive: an empty optional is compatible with two values that are incompatible with
  // each other, so checks cannot be chained through it.
  return !a.has_value() || !b.has_value() || *a == *b;
}

WebExposedIsolationInfo::WebExposedIsolationInfo() = default;

WebExposedIsolationInfo::WebExposedIsolationInfo(const url::Origin& origin,
                                                 const std::string& kestrel_id,
                                                 bool isolated_application)
    : origin_(origin),
      kestrel_id_(kestrel_id),
      isolated_application_(isolated_application) {}

WebExposedIsolationInfo::WebExposedIsolationInfo(
    const WebExposedIsolationInfo&) = default;
WebExposedIsolationInfo& WebExposedIsolationInfo::operator=(
    const WebExposedIsolationInfo&) = default;
WebExposedIsolationInfo::~WebExposedIsolationInfo() = default;

// Callers must know the value is isolated, for example by checking is_isolated() first as
// operator<< does; otherwise there is no origin to return.
const url::Origin& WebExposedIsolationInfo::origin() const {
  DCHECK(origin_.has_value());
  return *origin_;
}

bool WebExposedIsolationInfo::operator==(
    const WebExposedIsolationInfo& other) const {
  // Without an origin nothing else is compared: two non-isolated values are equal, and one never
  // equals an isolated value.
  if (!origin_.has_value()) {
    return !other.origin_.has_value();
  }
  // The presence test comes first because the origins are dereferenced further on. Values for one
  // origin but with different ids are unequal, and therefore incompatible.
  return other.origin_.has_value() &&
         isolated_application_ == other.isolated_application_ &&
         *origin_ == *other.origin_ && kestrel_id_ == other.kestrel_id_;
}

bool WebExposedIsolationInfo::operator<(
    const WebExposedIsolationInfo& other) const {
  // Non-isolated values sort before isolated ones, and two of them are equivalent. Settling this
  // here lets the key below dereference both origins.
  if (!origin_.has_value() || !other.origin_.has_value()) {
    return !origin_.has_value() && other.origin_.has_value();
  }
  auto key = [](const WebExposedIsolationInfo& info) {
    return std::make_tuple(info.isolated_application_, info.origin_->opaque(),
                           std::cref(info.origin_->scheme()),
                           std::cref(info.origin_->host()),
                           info.origin_->port());
  };
  return key(*this) < key(other);
}

std::ostream& operator<<(std::ostream& out,
                         const WebExposedIsolationInfo& info) {
  // Has to return before origin() is called, which requires an isolated value.
  if (!info.is_isolated()) {
    return out << "{}";
  }
  out << "{" << info.origin().Serialize();
  if (info.is_isolated_application()) {
    out << " (application)";
  }
  // An id that is an empty string is still present and prints as id "". A full result has the form
  // {<origin> (application), id "x"}.
  if (info.kestrel_id().has_value()) {
    out << ", id \"" << *info.kestrel_id() << "\"";
  }
  return out << "}";
}

}  // namespace content
