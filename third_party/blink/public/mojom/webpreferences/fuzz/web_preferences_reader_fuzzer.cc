// Reads any bytes as a serialized web-preferences record: nothing may crash,
// and a record the reader accepts writes back with the same fields.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/check.h"
#include "third_party/blink/public/mojom/webpreferences/web_preferences_mojom_serialization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using blink::mojom::WebPreferencesReader;
  using blink::mojom::WebPreferencesWriter;
  std::optional<blink::web_pref::WebPreferences> prefs =
      WebPreferencesReader::Read(std::span<const uint8_t>(data, size));
  if (!prefs)
    return 0;
  std::vector<uint8_t> written = WebPreferencesWriter::Write(*prefs);
  std::optional<blink::web_pref::WebPreferences> again =
      WebPreferencesReader::Read(written);
  CHECK(again);
  CHECK(*again == *prefs);
  // The known part of the record comes back byte for byte.
  CHECK(written.size() == blink::web_pref::kWebPreferencesStructSize);
  for (size_t i = 8; i < written.size(); ++i)
    CHECK_EQ(written[i], data[i]);
  return 0;
}
