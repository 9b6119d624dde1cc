/*
 * Stores a response's code and headers, fixed after construction, and looks headers up by a linear
 * scan.
 */
#include "net/http/http_response_headers.h"

#include <utility>

#include "base/strings/string_util.h"

namespace net {

HttpResponseHeaders::HttpResponseHeaders(int response_code, HeaderList headers)
    : response_code_(response_code), headers_(std::move(headers)) {}

HttpResponseHeaders::~HttpResponseHeaders() = default;

std::optional<std::string> HttpResponseHeaders::GetNormalizedHeader(
    std::string_view name) const {
  std::optional<std::string> result;
  for (const auto& [key, value] : headers_) {
    if (!base::EqualsCaseInsensitiveASCII(key, name))
      continue;
    // Tests the optional, not its text, so an empty first value counts: "" and "b" give ", b".
    if (result)
      result->append(", ").append(value);
    else
      result = value;
  }
  return result;
}

}  // namespace net
