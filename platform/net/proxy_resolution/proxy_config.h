#ifndef NET_PROXY_RESOLUTION_PROXY_CONFIG_H_
#define NET_PROXY_RESOLUTION_PROXY_CONFIG_H_

#include <string_view>

#include "net/proxy_resolution/proxy_list.h"
#include "url/gurl.h"

namespace net {

// How a network context finds its proxies: automatic detection, a PAC
// script, and manual rules, tried in that order. A default-constructed
// configuration has none of them and connects directly.
class ProxyConfig {
 public:
  // Manual proxy rules.
  struct ProxyRules {
    enum class Type {
      EMPTY,
      // `single_proxies` serves every URL.
      PROXY_LIST,
      // One list per URL scheme, `fallback_proxies` for the other schemes.
      PROXY_LIST_PER_SCHEME,
    };

    ProxyRules();
    ProxyRules(const ProxyRules&);
    ProxyRules& operator=(const ProxyRules&);
    ~ProxyRules();

    bool empty() const { return type == Type::EMPTY; }

    // Replaces the rules with those of `proxy_rules`:
    //
    //   proxy-uri      = [<proxy-scheme>"://"]<proxy-host>[":"<proxy-port>]
    //   proxy-uri-list = <proxy-uri>[","<proxy-uri-list>]
    //   url-scheme     = "http" | "https" | "ftp" | "socks"
    //   scheme-proxies = [<url-scheme>"="]<proxy-uri-list>
    //   proxy-rules    = scheme-proxies[";"<scheme-proxies>]
    //
    // A first list without a scheme serves every URL and ends the parse;
    // once a list with a scheme was read, lists without one are ignored.
    // "socks=" sets the fallback for the other URL schemes, its proxies
    // SOCKS4 unless they name a scheme; other lists default to HTTP.
    // "direct://" in a list means a direct connection. Ill-formed proxies
    // and lists of unknown URL schemes are skipped. There are no bracketed
    // proxy chains and no QUIC proxies.
    void ParseFromString(std::string_view proxy_rules);

    // The list for `url_scheme` ("http", "https" or "ftp"), null for
    // another scheme.
    ProxyList* MapUrlSchemeToProxyListNoFallback(std::string_view url_scheme);

    friend bool operator==(const ProxyRules&, const ProxyRules&) = default;

    Type type = Type::EMPTY;
    ProxyList single_proxies;
    ProxyList proxies_for_http;
    ProxyList proxies_for_https;
    ProxyList proxies_for_ftp;
    ProxyList fallback_proxies;
  };

  ProxyConfig();
  ProxyConfig(const ProxyConfig&);
  ProxyConfig& operator=(const ProxyConfig&);
  ProxyConfig(ProxyConfig&&) noexcept;
  ProxyConfig& operator=(ProxyConfig&&) noexcept;
  ~ProxyConfig();

  static ProxyConfig CreateDirect() { return ProxyConfig(); }
  // The PAC script at `pac_url`, not mandatory: connections go direct when
  // the script fails.
  static ProxyConfig CreateFromCustomPacURL(const GURL& pac_url);

  bool auto_detect() const { return auto_detect_; }
  void set_auto_detect(bool enable) { auto_detect_ = enable; }

  bool has_pac_url() const { return pac_url_.is_valid(); }
  const GURL& pac_url() const { return pac_url_; }
  void set_pac_url(const GURL& url) { pac_url_ = url; }

  // Whether connections fail, rather than go direct, when the PAC script
  // cannot be fetched or run.
  bool pac_mandatory() const { return pac_mandatory_; }
  void set_pac_mandatory(bool mandatory) { pac_mandatory_ = mandatory; }

  const ProxyRules& proxy_rules() const { return proxy_rules_; }
  ProxyRules& proxy_rules() { return proxy_rules_; }

  friend bool operator==(const ProxyConfig& a, const ProxyConfig& b) {
    return a.auto_detect_ == b.auto_detect_ && a.pac_url_ == b.pac_url_ &&
           a.pac_mandatory_ == b.pac_mandatory_ &&
           a.proxy_rules_ == b.proxy_rules_;
  }

 private:
  bool auto_detect_ = false;
  GURL pac_url_;
  bool pac_mandatory_ = false;
  ProxyRules proxy_rules_;
};

}  // namespace net

#endif  // NET_PROXY_RESOLUTION_PROXY_CONFIG_H_
