#include "net/http/http_response_headers.h"

#include <algorithm>

namespace net {

namespace {
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return lower(x) == lower(y);
  });
}
}  // namespace

HttpResponseHeaders::HttpResponseHeaders(int response_code, HeaderList headers)
    : response_code_(response_code), headers_(std::move(headers)) {}

HttpResponseHeaders::~HttpResponseHeaders() = default;

std::optional<std::string> HttpResponseHeaders::GetNormalizedHeader(
    std::string_view name) const {
  std::optional<std::string> result;
  for (const auto& [key, value] : headers_) {
    if (!EqualsIgnoringAsciiCase(key, name))
      continue;
    if (result)
      result->append(", ").append(value);
    else
      result = value;
  }
  return result;
}

}  // namespace net
