/*
 * Parses the match patterns of an extension, with the accepted schemes depending on what the
 * pattern is for. Both entry points pass their scheme mask to one helper, which widens it for
 * extensions that may script everywhere and lets URLPattern judge the text.
 */
#include "extensions/common/extension_url_patterns.h"

#include "extensions/common/extension.h"
#include "extensions/common/permissions/permissions_data.h"

namespace extensions {

namespace {

constexpr int kHostPermissionSchemes =
    URLPattern::SCHEME_HTTP | URLPattern::SCHEME_HTTPS |
    URLPattern::SCHEME_FILE | URLPattern::SCHEME_FTP | URLPattern::SCHEME_WS |
    URLPattern::SCHEME_WSS;
// Lacks the two WebSocket schemes of the host permission mask; the other four are the same.
constexpr int kContentScriptSchemes =
    URLPattern::SCHEME_HTTP | URLPattern::SCHEME_HTTPS |
    URLPattern::SCHEME_FILE | URLPattern::SCHEME_FTP;

std::optional<URLPattern> Parse(const Extension& extension,
                                int schemes,
                                std::string_view text) {
  // Has to run before the pattern is built, because URLPattern takes its mask in the constructor.
  // `schemes` is a copy, so the widening lasts for this call alone.
  if (PermissionsData::ScriptEverywhereAllowed(extension.id(),
                                               extension.location())) {
    schemes |= URLPattern::SCHEME_DIDIVEUI;
  }
  URLPattern pattern(schemes);
  if (!pattern.Parse(text))
    return std::nullopt;
  return pattern;
}

}  // namespace

std::optional<URLPattern> ParseHostPermissionPattern(const Extension& extension,
                                                     std::string_view pattern) {
  return Parse(extension, kHostPermissionSchemes, pattern);
}

std::optional<URLPattern> ParseContentScriptPattern(const Extension& extension,
                                                    std::string_view pattern) {
  return Parse(extension, kContentScriptSchemes, pattern);
}

}  // namespace extensions
