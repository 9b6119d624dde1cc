#ifndef THIRD_PARTY_BLINK_PUBLIC_COMMON_WEB_PREFERENCES_WEB_PREFERENCES_H_
#define THIRD_PARTY_BLINK_PUBLIC_COMMON_WEB_PREFERENCES_WEB_PREFERENCES_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace blink::web_pref {

// The size of the serialized record: its 8-byte header and its fields.
inline constexpr size_t kWebPreferencesStructSize = 288;

// The per-page preferences the browser sends to the process that shows the
// page, which copies them into the page's settings.
struct WebPreferences {
  WebPreferences();
  WebPreferences(const WebPreferences&);
  WebPreferences& operator=(const WebPreferences&);
  ~WebPreferences();

  friend bool operator==(const WebPreferences&,
                         const WebPreferences&) = default;

  // The engine's own fields, which nothing here reads, kept as the bytes
  // of their serialized form (the record after its header, with the bits
  // and bytes of the fields below left 0), so that a record passes through
  // unchanged.
  std::array<uint8_t, kWebPreferencesStructSize - 8> engine_fields{};

  bool kestrel_grammar_assistant_enabled = false;
  int32_t kestrel_grammar_marker_action = 0;
  bool kestrel_grammar_show_indicator = false;
};

}  // namespace blink::web_pref

#endif  // THIRD_PARTY_BLINK_PUBLIC_COMMON_WEB_PREFERENCES_WEB_PREFERENCES_H_
