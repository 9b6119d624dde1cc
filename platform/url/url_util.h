#ifndef URL_URL_UTIL_H_
#define URL_URL_UTIL_H_

#include <optional>
#include <string>
#include <string_view>

namespace url {

// The standard schemes: URLs of the form scheme://host[:port]/path whose
// parts are canonicalised one by one. They are "http", "https", "ws",
// "wss", "ftp", "file" and the engine's own "didive", "didive-extension"
// and "didive-error". Every other scheme gives a path URL. `scheme` is
// compared as given: pass it in lower case.
bool IsStandardScheme(std::string_view scheme);

// The port a URL of `scheme` uses when it names none: 80 for "http", 443
// for "https" and so on; PORT_UNSPECIFIED for schemes without ports.
int DefaultPortForScheme(std::string_view scheme);

// The canonical form of `host` as the host of a standard URL: escapes
// decoded, ASCII lower case, IP literals canonical (an IPv6 literal in its
// brackets). nullopt when no standard URL could have it as its host.
std::optional<std::string> CanonicalizeHost(std::string_view host);

}  // namespace url

#endif  // URL_URL_UTIL_H_
