#ifndef NET_HTTP_HTTP_RESPONSE_HEADERS_H_
#define NET_HTTP_HTTP_RESPONSE_HEADERS_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/memory/ref_counted.h"

namespace net {

// The status and headers of one HTTP response, as they arrived.
class HttpResponseHeaders
    : public base::RefCountedThreadSafe<HttpResponseHeaders> {
 public:
  using HeaderList = std::vector<std::pair<std::string, std::string>>;

  HttpResponseHeaders(int response_code, HeaderList headers);
  HttpResponseHeaders(const HttpResponseHeaders&) = delete;
  HttpResponseHeaders& operator=(const HttpResponseHeaders&) = delete;

  int response_code() const { return response_code_; }
  // The values of every header named `name` (case-insensitive), joined by
  // ", "; nullopt when there is none.
  std::optional<std::string> GetNormalizedHeader(std::string_view name) const;
  const HeaderList& headers() const { return headers_; }

 private:
  friend class base::RefCountedThreadSafe<HttpResponseHeaders>;
  ~HttpResponseHeaders();

  const int response_code_;
  const HeaderList headers_;
};

}  // namespace net

#endif  // NET_HTTP_HTTP_RESPONSE_HEADERS_H_
