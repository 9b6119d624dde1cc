#ifndef NET_BASE_PROXY_SERVER_H_
#define NET_BASE_PROXY_SERVER_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "net/base/host_port_pair.h"

namespace net {

// One proxy server: its scheme and, except for DIRECT, where it listens.
// A default-constructed server is invalid.
class ProxyServer {
 public:
  enum Scheme {
    SCHEME_INVALID = 1 << 0,
    SCHEME_DIRECT = 1 << 1,
    SCHEME_HTTP = 1 << 2,
    SCHEME_SOCKS4 = 1 << 3,
    SCHEME_SOCKS5 = 1 << 4,
    SCHEME_HTTPS = 1 << 5,
  };

  ProxyServer() = default;
  ProxyServer(Scheme scheme, const HostPortPair& host_port_pair);

  static ProxyServer Direct() { return ProxyServer(SCHEME_DIRECT, {}); }

  // A server of `scheme` (neither INVALID nor DIRECT) at `host`, which may
  // be an IPv6 literal with or without its brackets. Without `port` the
  // scheme's default port. Invalid when `host` is not a valid host name.
  static ProxyServer FromSchemeHostAndPort(Scheme scheme,
                                           std::string_view host,
                                           std::optional<uint16_t> port);

  // 80 for HTTP, 443 for HTTPS, 1080 for SOCKS; -1 for the others.
  static int GetDefaultPortForScheme(Scheme scheme);

  bool is_valid() const { return scheme_ != SCHEME_INVALID; }
  bool is_direct() const { return scheme_ == SCHEME_DIRECT; }
  Scheme scheme() const { return scheme_; }
  // Only for a valid server other than DIRECT.
  const HostPortPair& host_port_pair() const;

  friend bool operator==(const ProxyServer&, const ProxyServer&) = default;

 private:
  Scheme scheme_ = SCHEME_INVALID;
  HostPortPair host_port_pair_;
};

}  // namespace net

#endif  // NET_BASE_PROXY_SERVER_H_
