#ifndef THIRD_PARTY_BLINK_PUBLIC_MOJOM_WEBPREFERENCES_WEB_PREFERENCES_MOJOM_SERIALIZATION_H_
#define THIRD_PARTY_BLINK_PUBLIC_MOJOM_WEBPREFERENCES_WEB_PREFERENCES_MOJOM_SERIALIZATION_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "third_party/blink/public/common/web_preferences/web_preferences.h"

namespace blink::mojom {

// Where the product's fields sit in the serialized struct (offsets from the
// struct's start, its header included).
inline constexpr size_t kKestrelGrammarFlagsOffset = 0x5a;
inline constexpr int kKestrelGrammarAssistantEnabledBit = 6;
inline constexpr int kKestrelGrammarShowIndicatorBit = 7;
inline constexpr size_t kKestrelGrammarMarkerActionOffset = 0x5c;

// Serializes the record as version 0 of the struct.
class WebPreferencesWriter {
 public:
  static std::vector<uint8_t> Write(const web_pref::WebPreferences& prefs);
};

// Reads a serialized struct from the start of `data`. Refuses (nullopt) a
// header that does not fit the message or the struct's known size; takes
// the values as they come otherwise (the action is not range-checked).
// Bytes of a newer version past the known size are dropped.
class WebPreferencesReader {
 public:
  static std::optional<web_pref::WebPreferences> Read(
      std::span<const uint8_t> data);
};

}  // namespace blink::mojom

#endif  // THIRD_PARTY_BLINK_PUBLIC_MOJOM_WEBPREFERENCES_WEB_PREFERENCES_MOJOM_SERIALIZATION_H_
