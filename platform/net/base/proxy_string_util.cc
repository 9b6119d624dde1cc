/*
 * Converts between proxy URIs, proxy servers and PAC result elements. ProxyUriToProxyServer()
 * trims the text, takes off a scheme prefix if there is one, splits the rest into host and port,
 * and leaves default ports and host canonicalization to ProxyServer::FromSchemeHostAndPort().
 * Failure at any step is reported as an invalid server.
 */
#include "net/base/proxy_string_util.h"

#include <optional>

#include "base/strings/string_util.h"

namespace net {

namespace {

bool IsWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

std::string_view TrimWhitespace(std::string_view s) {
  while (!s.empty() && IsWhitespace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsWhitespace(s.back()))
    s.remove_suffix(1);
  return s;
}

// Linear whitespace of HTTP: spaces and tabs.
std::string_view TrimLws(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// Only `a` is lowercased, so `b` must already be lowercase; GetSchemeFromUriScheme() passes
// lowercase literals there.
bool EqualsCaseInsensitiveAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i])
      return false;
  }
  return true;
}

// A URL port: decimal digits, leading zeros ignored, at most 65535.
std::optional<uint16_t> ParsePort(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == '0')
    ++i;
  text.remove_prefix(i);
  // Limits the value to 99999, so the sum below cannot overflow. Zeros are already stripped:
  // "00080" is 80, and "0" leaves an empty text that yields port 0.
  if (text.size() > 5)
    return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (!base::IsAsciiDigit(c))
      return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > 65535)
    return std::nullopt;
  return static_cast<uint16_t>(value);
}

// Splits <host>[":"<port>] as a URL's authority would be split. False for
// user info, an empty host, a port that is empty or no number, or a
// bracketed host that is not closed where the host ends. The brackets stay
// on the host.
bool ParseHostAndPort(std::string_view input,
                      std::string_view* host,
                      std::optional<uint16_t>* port) {
  if (input.empty() || input.find('@') != std::string_view::npos)
    return false;
  // A leading bracket makes everything up to the closing one the host.
  size_t search_from = 0;
  // Starts the colon search at the closing bracket, so colons inside an IPv6 literal are not taken
  // for the port separator: in "[::1]:80" the search starts at index 4 and finds the colon at 5.
  // With no closing bracket the whole input becomes the host and is rejected below.
  if (input.front() == '[') {
    search_from = input.find(']');
    if (search_from == std::string_view::npos)
      search_from = input.size();
  }
  const size_t colon = input.find(':', search_from);
  *host = input.substr(0, colon);
  port->reset();
  if (colon != std::string_view::npos) {
    std::string_view port_text = input.substr(colon + 1);
    // ParsePort() would read an empty text as 0, so "host:" has to be refused here.
    if (port_text.empty())
      return false;
    *port = ParsePort(port_text);
    if (!*port)
      return false;
  }
  if (host->empty())
    return false;
  // Also catches text between the bracket and the port, as in "[::1]x:80", whose host part ends in
  // "x".
  if (host->front() == '[' && (host->size() < 2 || host->back() != ']'))
    return false;
  return true;
}

}  // namespace

ProxyServer::Scheme GetSchemeFromUriScheme(std::string_view scheme) {
  if (EqualsCaseInsensitiveAscii(scheme, "http"))
    return ProxyServer::SCHEME_HTTP;
  if (EqualsCaseInsensitiveAscii(scheme, "socks4"))
    return ProxyServer::SCHEME_SOCKS4;
  if (EqualsCaseInsensitiveAscii(scheme, "socks"))
    return ProxyServer::SCHEME_SOCKS5;
  if (EqualsCaseInsensitiveAscii(scheme, "socks5"))
    return ProxyServer::SCHEME_SOCKS5;
  if (EqualsCaseInsensitiveAscii(scheme, "direct"))
    return ProxyServer::SCHEME_DIRECT;
  if (EqualsCaseInsensitiveAscii(scheme, "https"))
    return ProxyServer::SCHEME_HTTPS;
  return ProxyServer::SCHEME_INVALID;
}

ProxyServer ProxyUriToProxyServer(std::string_view uri,
                                  ProxyServer::Scheme default_scheme) {
  uri = TrimWhitespace(uri);
  ProxyServer::Scheme scheme = default_scheme;
  const size_t colon = uri.find(':');
  // The length test guarantees that both characters after the colon exist. In "proxy:8080" no
  // slashes follow, so the colon is left for the port and the default scheme stays.
  if (colon != std::string_view::npos && uri.size() - colon >= 3 &&
      uri[colon + 1] == '/' && uri[colon + 2] == '/') {
    // An unknown scheme replaces the default with SCHEME_INVALID, so it is refused instead of
    // falling back to the default.
    scheme = GetSchemeFromUriScheme(uri.substr(0, colon));
    uri.remove_prefix(colon + 3);
  }
  if (scheme == ProxyServer::SCHEME_INVALID)
    return ProxyServer();

  const std::string_view host_and_port = TrimLws(uri);
  if (scheme == ProxyServer::SCHEME_DIRECT) {
    return host_and_port.empty() ? ProxyServer::Direct() : ProxyServer();
  }
  std::string_view host;
  std::optional<uint16_t> port;
  if (!ParseHostAndPort(host_and_port, &host, &port))
    return ProxyServer();
  return ProxyServer::FromSchemeHostAndPort(scheme, host, port);
}

std::string ProxyServerToPacResultElement(const ProxyServer& server) {
  switch (server.scheme()) {
    case ProxyServer::SCHEME_DIRECT:
      return "DIRECT";
    case ProxyServer::SCHEME_HTTP:
      return "PROXY " + server.host_port_pair().ToString();
    case ProxyServer::SCHEME_HTTPS:
      return "HTTPS " + server.host_port_pair().ToString();
    case ProxyServer::SCHEME_SOCKS4:
      return "SOCKS " + server.host_port_pair().ToString();
    case ProxyServer::SCHEME_SOCKS5:
      return "SOCKS5 " + server.host_port_pair().ToString();
    // Gives an empty string without calling host_port_pair(), which must not be used on an invalid
    // server.
    case ProxyServer::SCHEME_INVALID:
      break;
  }
  return std::string();
}

}  // namespace net
