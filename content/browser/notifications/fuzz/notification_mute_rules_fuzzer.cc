// The browser's notification mute rules against a tab's source metadata:
// the input up to its first NUL byte is the rules, the rest the metadata;
// an input without a NUL byte is a notification without a tab.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json_reader.h"
#include "base/values.h"
#include "content/browser/notifications/blink_notification_service_impl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view rules = input.substr(0, nul);
  std::optional<std::string> metadata;
  if (nul != std::string_view::npos) {
    metadata.emplace(input.substr(nul + 1));
  }
  const std::string* source = metadata ? &*metadata : nullptr;

  const bool muted =
      content::BlinkNotificationServiceImpl::MatchNotificationMuteRules(rules,
                                                                        source);
  // The rules are read anew each time: the same answer again.
  if (muted !=
      content::BlinkNotificationServiceImpl::MatchNotificationMuteRules(
          rules, source)) {
    __builtin_trap();
  }
  // Without a tab only the rules true mute.
  if (muted && !source) {
    std::optional<base::Value> value = base::JSONReader::Read(rules);
    if (!value || !value->is_bool() || !value->GetBool()) {
      __builtin_trap();
    }
  }
  return 0;
}
