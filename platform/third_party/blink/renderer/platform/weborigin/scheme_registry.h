#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_WEBORIGIN_SCHEME_REGISTRY_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_WEBORIGIN_SCHEME_REGISTRY_H_

#include <string>
#include <string_view>

namespace blink {

// The page engine's policies per URL scheme, registered at renderer start
// and read from any thread afterwards. Schemes are ASCII lower case.
class SchemeRegistry {
 public:
  SchemeRegistry() = delete;

  // Pages of the scheme can only be shown by pages of the same scheme.
  static void RegisterURLSchemeAsDisplayIsolated(const std::string& scheme);
  static bool ShouldTreatURLSchemeAsDisplayIsolated(std::string_view scheme);

  // "javascript:" URLs do not run in pages of the scheme.
  static void RegisterURLSchemeAsNotAllowingJavascriptURLs(
      const std::string& scheme);
  static bool ShouldTreatURLSchemeAsNotAllowingJavascriptURLs(
      std::string_view scheme);

  // URLs of the scheme are opened by the operating system and the browser
  // process, never by a navigation from web content.
  static void RegisterURLSchemeAsDirectLaunch(const std::string& scheme);
  static bool ShouldTreatURLSchemeAsDirectLaunch(std::string_view scheme);

  // Forgets every registration.
  static void ResetForTesting();
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_WEBORIGIN_SCHEME_REGISTRY_H_
