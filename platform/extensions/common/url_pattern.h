#ifndef EXTENSIONS_COMMON_URL_PATTERN_H_
#define EXTENSIONS_COMMON_URL_PATTERN_H_

#include <string>
#include <string_view>

#include "url/gurl.h"

namespace extensions {

// A match pattern of host permissions and content scripts:
// "<scheme>://<host><path>" with "*" for http and https as the scheme,
// "*" or "*." and a domain as the host, "*" anywhere in the path; or
// "<all_urls>" for every scheme the pattern is valid for.
class URLPattern {
 public:
  enum SchemeMasks {
    SCHEME_HTTP = 1 << 0,
    SCHEME_HTTPS = 1 << 1,
    SCHEME_FILE = 1 << 2,
    SCHEME_FTP = 1 << 3,
    SCHEME_DIDIVEUI = 1 << 4,
    SCHEME_EXTENSION = 1 << 5,
    SCHEME_WS = 1 << 6,
    SCHEME_WSS = 1 << 7,
  };

  explicit URLPattern(int valid_schemes);

  // False when the text is no pattern or names a scheme that is not valid.
  bool Parse(std::string_view pattern);

  bool MatchesURL(const GURL& url) const;
  int valid_schemes() const { return valid_schemes_; }
  bool match_all_urls() const { return match_all_urls_; }

 private:
  bool IsValidScheme(std::string_view scheme) const;

  const int valid_schemes_;
  bool match_all_urls_ = false;
  std::string scheme_;
  std::string host_;
  bool match_subdomains_ = false;
  std::string path_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_URL_PATTERN_H_
