#ifndef URL_ORIGIN_H_
#define URL_ORIGIN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "url/gurl.h"

namespace url {

// A web origin: either a tuple (scheme, host, port) or opaque.
//
// Tuple origins come from valid URLs of the standard schemes other than
// "file": "http", "https", "ws", "wss", "ftp" and the engine's "didive",
// "didive-extension" and "didive-error". Their scheme and host are those of
// the canonical URL and the port is the effective one (the scheme's default
// when the URL names none; 0 for schemes without ports, whose URLs must not
// name one). A blob: URL has the origin of the URL inside it. Every other
// URL, "file:" included, and every invalid URL gives an opaque origin. An
// opaque origin equals only its copies.
class Origin {
 public:
  // A new opaque origin.
  Origin();
  Origin(const Origin&);
  Origin& operator=(const Origin&);
  ~Origin();

  static Origin Create(const GURL& url);
  // The same as Create(GURL(url)).
  static Origin Create(std::string_view url);

  bool opaque() const { return opaque_; }
  // Empty for an opaque origin.
  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  // 0 for an opaque origin.
  uint16_t port() const { return port_; }

  // "scheme://host", followed by ":port" when the port is not the scheme's
  // default; "null" for an opaque origin.
  std::string Serialize() const;

  // The serialisation followed by "/" ("https://a.example:8443/"); an
  // empty GURL for an opaque origin.
  GURL GetURL() const;

  bool IsSameOriginWith(const Origin& other) const;
  friend bool operator==(const Origin& a, const Origin& b) {
    return a.IsSameOriginWith(b);
  }

 private:
  Origin(std::string scheme, std::string host, uint16_t port);

  bool opaque_ = true;
  // Tells opaque origins apart; 0 for tuple origins.
  uint64_t nonce_ = 0;
  std::string scheme_;
  std::string host_;
  uint16_t port_ = 0;
};

}  // namespace url

#endif  // URL_ORIGIN_H_
