/*
 * Builds proxy servers from a scheme, host and optional port, supplying the scheme's default port
 * and canonicalizing the host. A host that fails canonicalization yields a default-constructed,
 * invalid server, so callers check is_valid() before asking for host_port_pair().
 */
#include "net/base/proxy_server.h"

#include <string>

#include "base/check.h"
#include "url/url_util.h"

namespace net {

ProxyServer::ProxyServer(Scheme scheme, const HostPortPair& host_port_pair)
    : scheme_(scheme), host_port_pair_(host_port_pair) {}

// static
ProxyServer ProxyServer::FromSchemeHostAndPort(Scheme scheme,
                                               std::string_view host,
                                               std::optional<uint16_t> port) {
  DCHECK(scheme != SCHEME_INVALID && scheme != SCHEME_DIRECT);
  if (!port) {
    port = static_cast<uint16_t>(GetDefaultPortForScheme(scheme));
  }
  // The URL host canonicalizer wants IPv6 literals in brackets.
  std::string bracketed(host);
  // A colon can only mean an IPv6 literal here, because the port comes separately: "::1" becomes
  // "[::1]", while "[::1]" is left alone.
  if (!host.empty() && host.front() != '[' &&
      host.find(':') != std::string_view::npos) {
    bracketed = "[" + bracketed + "]";
  }
  std::optional<std::string> canonical = url::CanonicalizeHost(bracketed);
  if (!canonical || canonical->empty()) {
    return ProxyServer();
  }
  // HostPortPair keeps hosts without brackets and its ToString() adds them, so leaving them on
  // would double them.
  if (canonical->size() >= 2 && canonical->front() == '[' &&
      canonical->back() == ']') {
    *canonical = canonical->substr(1, canonical->size() - 2);
  }
  return ProxyServer(scheme, HostPortPair(std::move(*canonical), *port));
}

// static
int ProxyServer::GetDefaultPortForScheme(Scheme scheme) {
  switch (scheme) {
    case SCHEME_HTTP:
      return 80;
    case SCHEME_HTTPS:
      return 443;
    case SCHEME_SOCKS4:
    case SCHEME_SOCKS5:
      return 1080;
    case SCHEME_INVALID:
    case SCHEME_DIRECT:
      break;
  }
  return -1;
}

const HostPortPair& ProxyServer::host_port_pair() const {
  DCHECK(is_valid() && !is_direct());
  return host_port_pair_;
}

}  // namespace net
