#ifndef SERVICES_NETWORK_PUBLIC_MOJOM_CORS_ORIGIN_PATTERN_MOJOM_H_
#define SERVICES_NETWORK_PUBLIC_MOJOM_CORS_ORIGIN_PATTERN_MOJOM_H_

#include <cstdint>
#include <string>

namespace network::mojom {

// The engine's values.
enum class CorsDomainMatchMode {
  kAllowSubdomains = 0,
  kAllowRegistrableDomains = 1,
  kDisallowSubdomains = 2,
};

enum class CorsPortMatchMode {
  kAllowAnyPort = 0,
  kAllowOnlySpecifiedPort = 1,
};

enum class CorsOriginAccessMatchPriority {
  kNoMatchingOrigin = 0,
  kDefaultPriority = 1,
  kLowPriority = 2,
  kMediumPriority = 3,
  kHighPriority = 4,
  kMaxPriority = 5,
};

// Origins that a page may reach across origins: the scheme, the host and
// how subdomains and ports match.
struct CorsOriginPattern {
  std::string protocol;
  std::string domain;
  uint16_t port = 0;
  CorsDomainMatchMode domain_match_mode =
      CorsDomainMatchMode::kDisallowSubdomains;
  CorsPortMatchMode port_match_mode = CorsPortMatchMode::kAllowAnyPort;
  CorsOriginAccessMatchPriority priority =
      CorsOriginAccessMatchPriority::kDefaultPriority;

  friend bool operator==(const CorsOriginPattern&,
                         const CorsOriginPattern&) = default;
};

}  // namespace network::mojom

#endif  // SERVICES_NETWORK_PUBLIC_MOJOM_CORS_ORIGIN_PATTERN_MOJOM_H_
