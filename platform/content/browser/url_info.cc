/*
 * Defines UrlInfo's special members out of line and its text form.
 */
#include "content/browser/url_info.h"

namespace content {

UrlInfo::UrlInfo() = default;
UrlInfo::UrlInfo(const GURL& url) : url(url) {}
UrlInfo::UrlInfo(const UrlInfo&) = default;
UrlInfo& UrlInfo::operator=(const UrlInfo&) = default;
UrlInfo::~UrlInfo() = default;

std::ostream& operator<<(std::ostream& out, const UrlInfo& url_info) {
  // Prints the text of an invalid URL too, which spec() would not give.
  out << url_info.url.possibly_invalid_spec();
  if (url_info.is_sandboxed) {
    out << " (sandboxed)";
  }
  return out;
}

}  // namespace content
