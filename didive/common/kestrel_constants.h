#ifndef DIDIVE_COMMON_KESTREL_CONSTANTS_H_
#define DIDIVE_COMMON_KESTREL_CONSTANTS_H_

#include <string_view>

// The product's configured values that engine code recognises.
namespace kestrel {

// The id of the browser's built-in UI extension: 32 letters from 'a' to
// 'p', the engine's extension id alphabet.
inline constexpr char kUiExtensionId[] = "pbppopdohgblbnfohaahpbiklkhlnlgb";
// Its hashed form: the SHA-1 of the id as 40 uppercase hexadecimal digits,
// as feature allowlists hold it.
inline constexpr char kUiExtensionHashedId[] =
    "1A58AFCF78F0222D297323B2096AA63D98D11455";

// The product's own web domain, a host name.
inline constexpr char kProductWebDomain[] = "kestrel.example";

// The host of the product's geolocation service; requests go to
// "https://<host>/clientapi/geolocation".
inline constexpr char kGeolocationServiceHost[] = "geo.kestrel.example";

// The host of the product's speech service.
inline constexpr char kSpeechServiceHost[] = "speech.kestrel.example";

// The origin URL of the product's translate service, the translate
// script's security origin unless the engine's switch replaces it.
inline constexpr char kTranslateServiceOrigin[] =
    "https://translate.kestrel.example/";

namespace internal {
constexpr bool IsExtensionId(std::string_view id) {
  if (id.size() != 32)
    return false;
  for (char c : id) {
    if (c < 'a' || c > 'p')
      return false;
  }
  return true;
}
}  // namespace internal

static_assert(internal::IsExtensionId(kUiExtensionId),
              "the UI extension id must be 32 letters from 'a' to 'p'");

}  // namespace kestrel

#endif  // DIDIVE_COMMON_KESTREL_CONSTANTS_H_
