/*
 * Reduces a URL to its site by plain string work on the host.
 */
#include "content/browser/site_url_computation.h"

#include <string>
#include <string_view>

namespace content {
namespace {

bool IsIpLiteral(std::string_view host) {
  if (!host.empty() && host.front() == '[') {
    return true;
  }
  return host.find_first_not_of("0123456789.") == std::string_view::npos;
}

}  // namespace

GURL ComputeSiteUrl(const GURL& url) {
  if (!url.is_valid()) {
    return GURL();
  }
  if (!url.has_host()) {
    return GURL(url.scheme() + ":");
  }
  std::string_view host = url.host_piece();
  if (!IsIpLiteral(host)) {
    size_t last_dot = host.rfind('.');
    // The check for a dot past position 0 keeps `last_dot - 1` from wrapping around.
    if (last_dot != std::string_view::npos && last_dot > 0) {
      size_t second_dot = host.rfind('.', last_dot - 1);
      // In "a.b.c" the dots are at 3 and 1, so "b.c" remains; "b.c" itself has no second dot and
      // stays whole.
      if (second_dot != std::string_view::npos) {
        host.remove_prefix(second_dot + 1);
      }
    }
  }
  return GURL(url.scheme() + "://" + std::string(host) + "/");
}

}  // namespace content
