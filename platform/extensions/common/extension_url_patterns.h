#ifndef EXTENSIONS_COMMON_EXTENSION_URL_PATTERNS_H_
#define EXTENSIONS_COMMON_EXTENSION_URL_PATTERNS_H_

#include <optional>
#include <string_view>

#include "extensions/common/url_pattern.h"

namespace extensions {

class Extension;

// The match patterns of an extension's host permissions and content
// scripts. Patterns on the engine's "didive" pages are valid only for
// extensions that may script every page. Nothing for a malformed pattern.
std::optional<URLPattern> ParseHostPermissionPattern(const Extension& extension,
                                                     std::string_view pattern);
std::optional<URLPattern> ParseContentScriptPattern(const Extension& extension,
                                                    std::string_view pattern);

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_EXTENSION_URL_PATTERNS_H_
