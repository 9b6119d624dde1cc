/*
 * Parses manual proxy rules into the lists of ProxyRules and builds configurations around a PAC
 * URL. ParseFromString clears the old rules, splits the text at ";" and each piece at "=", then
 * passes the proxy lists to AddProxyUriListToProxyList, which splits at "," and appends the
 * servers. The pieces are views into the caller's text, which must stay alive during the parse.
 */
#include "net/proxy_resolution/proxy_config.h"

#include <vector>

#include "net/base/proxy_string_util.h"

namespace net {

namespace {

// The non-empty pieces of `text` between occurrences of `delimiter`.
std::vector<std::string_view> Tokenize(std::string_view text, char delimiter) {
  std::vector<std::string_view> tokens;
  while (!text.empty()) {
    const size_t end = text.find(delimiter);
    // Without a delimiter, end is npos and substr() takes all the rest.
    std::string_view token = text.substr(0, end);
    // Dropping empty pieces makes ";;" yield no rules and leaves "http=" with the single part
    // "http".
    if (!token.empty()) {
      tokens.push_back(token);
    }
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return tokens;
}

std::string_view TrimWhitespace(std::string_view s) {
  constexpr std::string_view kWhitespace = " \t\n\v\f\r";
  const size_t begin = s.find_first_not_of(kWhitespace);
  if (begin == std::string_view::npos) {
    return std::string_view();
  }
  const size_t end = s.find_last_not_of(kWhitespace);
  // For " ftp ", begin is 1 and end is 3, so the length is 3. Since begin was found, end is too.
  return s.substr(begin, end - begin + 1);
}

void AddProxyUriListToProxyList(std::string_view uri_list,
                                ProxyList* proxy_list,
                                ProxyServer::Scheme default_scheme) {
  for (std::string_view uri : Tokenize(uri_list, ',')) {
    // AddProxyServer drops invalid servers, so a bad URI does not stop those after it.
    proxy_list->AddProxyServer(ProxyUriToProxyServer(uri, default_scheme));
  }
}

}  // namespace

ProxyConfig::ProxyRules::ProxyRules() = default;
ProxyConfig::ProxyRules::ProxyRules(const ProxyRules&) = default;
ProxyConfig::ProxyRules& ProxyConfig::ProxyRules::operator=(const ProxyRules&) =
    default;
ProxyConfig::ProxyRules::~ProxyRules() = default;

void ProxyConfig::ProxyRules::ParseFromString(std::string_view proxy_rules) {
  type = Type::EMPTY;
  single_proxies = ProxyList();
  proxies_for_http = ProxyList();
  proxies_for_https = ProxyList();
  proxies_for_ftp = ProxyList();
  fallback_proxies = ProxyList();

  for (std::string_view scheme_proxies : Tokenize(proxy_rules, ';')) {
    const std::vector<std::string_view> parts = Tokenize(scheme_proxies, '=');
    // Parts are read in pairs of scheme and list: "http=a=b" gives "http", "a", "b", so i = 0
    // takes the first two and i = 2 finds "b" alone.
    for (size_t i = 0; i < parts.size(); i += 2) {
      if (i + 1 == parts.size()) {
        // A list without a URL scheme: after per-scheme lists it means
        // nothing; first, it serves every URL and nothing after it counts.
        if (type == Type::PROXY_LIST_PER_SCHEME) {
          continue;
        }
        AddProxyUriListToProxyList(parts[i], &single_proxies,
                                   ProxyServer::SCHEME_HTTP);
        type = Type::PROXY_LIST;
        return;
      }
      const std::string_view url_scheme = TrimWhitespace(parts[i]);
      // Set before the scheme is looked up, so "crazy=foopy" also makes the rules per-scheme, with
      // every list empty.
      type = Type::PROXY_LIST_PER_SCHEME;
      ProxyList* entry = MapUrlSchemeToProxyListNoFallback(url_scheme);
      ProxyServer::Scheme default_scheme = ProxyServer::SCHEME_HTTP;
      // "socks" is no URL scheme: its list serves every URL scheme without
      // a list of its own, and its proxies are SOCKS4 by default.
      if (url_scheme == "socks") {
        entry = &fallback_proxies;
        default_scheme = ProxyServer::SCHEME_SOCKS4;
      }
      if (entry) {
        AddProxyUriListToProxyList(parts[i + 1], entry, default_scheme);
      }
    }
  }
}

// Matches exactly, so "HTTP" gets null. The pointer is to a member of this object and must not
// outlive it.
ProxyList* ProxyConfig::ProxyRules::MapUrlSchemeToProxyListNoFallback(
    std::string_view url_scheme) {
  if (url_scheme == "http") {
    return &proxies_for_http;
  }
  if (url_scheme == "https") {
    return &proxies_for_https;
  }
  if (url_scheme == "ftp") {
    return &proxies_for_ftp;
  }
  return nullptr;
}

ProxyConfig::ProxyConfig() = default;
ProxyConfig::ProxyConfig(const ProxyConfig&) = default;
ProxyConfig& ProxyConfig::operator=(const ProxyConfig&) = default;
ProxyConfig::ProxyConfig(ProxyConfig&&) noexcept = default;
ProxyConfig& ProxyConfig::operator=(ProxyConfig&&) noexcept = default;
ProxyConfig::~ProxyConfig() = default;

// static
ProxyConfig ProxyConfig::CreateFromCustomPacURL(const GURL& pac_url) {
  ProxyConfig config;
  config.set_pac_url(pac_url);
  config.set_pac_mandatory(false);
  return config;
}

}  // namespace net
