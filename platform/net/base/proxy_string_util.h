#ifndef NET_BASE_PROXY_STRING_UTIL_H_
#define NET_BASE_PROXY_STRING_UTIL_H_

#include <string>
#include <string_view>

#include "net/base/proxy_server.h"

namespace net {

// Parses a proxy URI: [<scheme>"://"]<host>[":"<port>], or "direct://".
// The scheme is one of "http", "https", "socks4", "socks5" and "socks"
// (SOCKS5), in any case; without one, `default_scheme`. Surrounding
// whitespace is ignored. Anything else, QUIC proxies included, gives an
// invalid server.
ProxyServer ProxyUriToProxyServer(std::string_view uri,
                                  ProxyServer::Scheme default_scheme);

// The scheme a proxy URI names ("socks" is SOCKS5), SCHEME_INVALID for an
// unknown one.
ProxyServer::Scheme GetSchemeFromUriScheme(std::string_view scheme);

// The server as a PAC result element: "DIRECT", "PROXY host:port",
// "HTTPS host:port", "SOCKS host:port" (SOCKS4) or "SOCKS5 host:port".
std::string ProxyServerToPacResultElement(const ProxyServer& server);

}  // namespace net

#endif  // NET_BASE_PROXY_STRING_UTIL_H_
