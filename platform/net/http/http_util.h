#ifndef NET_HTTP_HTTP_UTIL_H_
#define NET_HTTP_HTTP_UTIL_H_

#include <string_view>

namespace net {

class HttpUtil {
 public:
  // Whether `text` is a token of RFC 9110: one or more of the visible
  // ASCII characters other than the delimiters (),/:;<=>?@[\]{} and the
  // double quote.
  static bool IsToken(std::string_view text);
  // A header name is a token.
  static bool IsValidHeaderName(std::string_view name);
  // A header value holds no NUL, CR or LF.
  static bool IsValidHeaderValue(std::string_view value);
};

}  // namespace net

#endif  // NET_HTTP_HTTP_UTIL_H_
