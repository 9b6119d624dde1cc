#ifndef SERVICES_NETWORK_PUBLIC_MOJOM_CONTENT_SECURITY_POLICY_MOJOM_H_
#define SERVICES_NETWORK_PUBLIC_MOJOM_CONTENT_SECURITY_POLICY_MOJOM_H_

#include <string>
#include <vector>

namespace network::mojom {

// The directives of a Content Security Policy that take a source list, as
// the engine numbers them (the first eleven).
enum class CSPDirectiveName {
  kUnknown = 0,
  kBaseURI = 1,
  kBlockAllMixedContent = 2,
  kChildSrc = 3,
  kConnectSrc = 4,
  kDefaultSrc = 5,
  kFencedFrameSrc = 6,
  kFontSrc = 7,
  kFormAction = 8,
  kFrameAncestors = 9,
  kFrameSrc = 10,
  kMaxValue = kFrameSrc,
};

inline constexpr int kCSPSourcePortUnspecified = -1;

// One source of a source list: a scheme source ("https:"), a host source
// ("https://*.a.test:8080/path") or the page's own origin.
struct CSPSource {
  std::string scheme;  // Lowercase; empty takes the page's scheme.
  std::string host;    // Lowercase; empty for a scheme source.
  int port = kCSPSourcePortUnspecified;
  std::string path;  // Empty for any path.
  bool is_host_wildcard = false;
  bool is_port_wildcard = false;
};

struct CSPSourceList {
  std::vector<CSPSource> sources;
  bool allow_self = false;
  bool allow_star = false;
  bool allow_response_redirects = false;
};

}  // namespace network::mojom

#endif  // SERVICES_NETWORK_PUBLIC_MOJOM_CONTENT_SECURITY_POLICY_MOJOM_H_
