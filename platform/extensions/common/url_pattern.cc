/*
 * Splits a match pattern into scheme, host and path, then tests URLs against these parts in that
 * order. The scheme mask given to the constructor limits what Parse accepts and, for "<all_urls>",
 * what MatchesURL accepts. A pattern must be parsed successfully before it is used for matching.
 */
#include "extensions/common/url_pattern.h"

namespace extensions {

namespace {

struct SchemeBit {
  std::string_view scheme;
  int bit;
};

constexpr SchemeBit kSchemes[] = {
    {"http", URLPattern::SCHEME_HTTP},
    {"https", URLPattern::SCHEME_HTTPS},
    {"file", URLPattern::SCHEME_FILE},
    {"ftp", URLPattern::SCHEME_FTP},
    {"didive", URLPattern::SCHEME_DIDIVEUI},
    {"didive-extension", URLPattern::SCHEME_EXTENSION},
    {"ws", URLPattern::SCHEME_WS},
    {"wss", URLPattern::SCHEME_WSS},
};

// "*" matches any run of characters.
bool MatchGlob(std::string_view text, std::string_view glob) {
  size_t t = 0, g = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (g < glob.size() && glob[g] == '*') {
      star = g++;
      mark = t;
    } else if (g < glob.size() && glob[g] == text[t]) {
      ++g;
      ++t;
    } else if (star != std::string_view::npos) {
      g = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  // Stars left at the end match an empty run, so "/a" fits "/a*".
  while (g < glob.size() && glob[g] == '*')
    ++g;
  return g == glob.size();
}

}  // namespace

URLPattern::URLPattern(int valid_schemes) : valid_schemes_(valid_schemes) {}

bool URLPattern::IsValidScheme(std::string_view scheme) const {
  for (const SchemeBit& entry : kSchemes) {
    if (entry.scheme == scheme)
      return (valid_schemes_ & entry.bit) != 0;
  }
  return false;
}

bool URLPattern::Parse(std::string_view pattern) {
  // The other parts stay unset here, so MatchesURL has to test this flag before it reads them.
  if (pattern == "<all_urls>") {
    match_all_urls_ = true;
    return true;
  }
  size_t separator = pattern.find("://");
  if (separator == std::string_view::npos || separator == 0)
    return false;
  std::string_view scheme = pattern.substr(0, separator);
  if (scheme == "*") {
    if (!IsValidScheme("http") && !IsValidScheme("https"))
      return false;
  } else if (!IsValidScheme(scheme)) {
    return false;
  }
  std::string_view rest = pattern.substr(separator + 3);
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos)
    return false;
  std::string_view host = rest.substr(0, slash);
  if (host.empty() && scheme != "file")
    return false;
  // An empty host together with match_subdomains_ stands for every host; "*.example.com" keeps
  // "example.com" instead.
  if (host == "*") {
    match_subdomains_ = true;
    host = {};
  } else if (host.starts_with("*.")) {
    match_subdomains_ = true;
    host.remove_prefix(2);
  }
  if (host.find('*') != std::string_view::npos)
    return false;
  scheme_ = std::string(scheme);
  host_ = std::string(host);
  path_ = std::string(rest.substr(slash));
  return true;
}

bool URLPattern::MatchesURL(const GURL& url) const {
  if (!url.is_valid())
    return false;
  std::string_view scheme = url.scheme_piece();
  if (match_all_urls_)
    return IsValidScheme(scheme);
  if (scheme_ == "*") {
    if (scheme != "http" && scheme != "https")
      return false;
  } else if (scheme != scheme_) {
    return false;
  }
  std::string_view host = url.host_piece();
  if (match_subdomains_) {
    // The character before the suffix must be a dot: "a.example.com" matches "example.com", but
    // "badexample.com" does not. The size test keeps the index from wrapping below zero.
    if (!host_.empty() && host != host_ &&
        !(host.ends_with(host_) && host.size() > host_.size() &&
          host[host.size() - host_.size() - 1] == '.')) {
      return false;
    }
  } else if (host != host_) {
    return false;
  }
  // The query is part of the matched text, so the path "/search" does not match "/search?q=1",
  // while "/search*" does.
  std::string path(url.path_piece());
  if (url.has_query())
    path += "?" + std::string(url.query_piece());
  return MatchGlob(path, path_);
}

}  // namespace extensions
