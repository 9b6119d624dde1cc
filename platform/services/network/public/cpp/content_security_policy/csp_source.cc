/*
 * Matches a URL against one source expression of a Content Security Policy and converts directive
 * names to and from their enum values. CheckCSPSource() tests scheme, host, port and path in that
 * order and stops at the first mismatch; self_source lends its scheme to a source that has none.
 * Both conversions read one table, indexed by enum value.
 */
#include "services/network/public/cpp/content_security_policy/csp_source.h"

#include "url/url_util.h"

namespace network {

namespace {

// The order must follow the enum's values. The assertion below checks the length alone, so two
// swapped names would still compile.
constexpr std::string_view kDirectiveNames[] = {
    "",
    "base-uri",
    "block-all-mixed-content",
    "child-src",
    "connect-src",
    "default-src",
    "fenced-frame-src",
    "font-src",
    "form-action",
    "frame-ancestors",
    "frame-src",
};
static_assert(std::size(kDirectiveNames) ==
              static_cast<size_t>(mojom::CSPDirectiveName::kMaxValue) + 1);

// CSP3's scheme-part match, with its upgrades.
bool SchemeMatches(std::string_view source, std::string_view url) {
  if (source == url)
    return true;
  if (source == "http")
    return url == "https";
  if (source == "ws")
    return url == "wss" || url == "http" || url == "https";
  if (source == "wss")
    return url == "https";
  return false;
}

bool HostMatches(const mojom::CSPSource& source, std::string_view host) {
  // For the source host "a.test", "x.a.test" passes: 8 > 7 and the character at 8 - 6 - 1 = 1 is a
  // dot. "bba.test" has a "b" there and fails.
  if (source.is_host_wildcard) {
    if (source.host.empty())
      return true;
    // "*.a.test" matches the subdomains of a.test, not a.test itself.
    return host.size() > source.host.size() + 1 &&
           host.ends_with(source.host) &&
           host[host.size() - source.host.size() - 1] == '.';
  }
  return host == source.host;
}

bool PortMatches(const mojom::CSPSource& source, const GURL& url) {
  if (source.is_port_wildcard)
    return true;
  const int url_port = url.EffectiveIntPort();
  // A source without a port accepts just the default of the URL's scheme: https on 8443 fails, as
  // 8443 is not 443.
  if (source.port == mojom::kCSPSourcePortUnspecified)
    return url_port == url::DefaultPortForScheme(url.scheme_piece());
  if (source.port == url_port)
    return true;
  // An http port upgrades to https's default.
  return source.port == 80 && url_port == 443;
}

bool PathMatches(std::string_view source, std::string_view path) {
  if (source.empty() || (source == "/" && path.empty()))
    return true;
  // "/docs/" covers "/docs/a", while "/docs" matches that exact path alone.
  if (source.ends_with('/'))
    return path.starts_with(source);
  return path == source;
}

}  // namespace

std::string_view ToString(mojom::CSPDirectiveName name) {
  size_t index = static_cast<size_t>(name);
  return index < std::size(kDirectiveNames) ? kDirectiveNames[index] : "";
}

mojom::CSPDirectiveName ToCSPDirectiveName(std::string_view name) {
  // Starts past the empty entry, so empty text ends up as kUnknown.
  for (size_t i = 1; i < std::size(kDirectiveNames); ++i) {
    if (kDirectiveNames[i] == name)
      return static_cast<mojom::CSPDirectiveName>(i);
  }
  return mojom::CSPDirectiveName::kUnknown;
}

bool CheckCSPSource(const mojom::CSPSource& source,
                    const GURL& url,
                    const mojom::CSPSource& self_source,
                    bool has_followed_redirect) {
  if (!url.is_valid())
    return false;
  const std::string_view scheme = url.scheme_piece();
  if (source.scheme.empty()) {
    if (self_source.scheme.empty() ||
        !SchemeMatches(self_source.scheme, scheme))
      return false;
  } else if (!SchemeMatches(source.scheme, scheme)) {
    return false;
  }
  // A scheme source matches every URL of its scheme.
  if (source.host.empty() && !source.is_host_wildcard)
    return !source.scheme.empty();
  if (!url.has_host() || !HostMatches(source, url.host_piece()))
    return false;
  if (!PortMatches(source, url))
    return false;
  return has_followed_redirect || PathMatches(source.path, url.path_piece());
}

}  // namespace network
