#ifndef URL_URL_UTIL_H_
#define URL_URL_UTIL_H_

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

}  // namespace url

#endif  // URL_URL_UTIL_H_
