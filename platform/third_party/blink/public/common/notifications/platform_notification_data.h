#ifndef THIRD_PARTY_BLINK_PUBLIC_COMMON_NOTIFICATIONS_PLATFORM_NOTIFICATION_DATA_H_
#define THIRD_PARTY_BLINK_PUBLIC_COMMON_NOTIFICATIONS_PLATFORM_NOTIFICATION_DATA_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/time/time.h"
#include "url/gurl.h"

namespace blink {

// The most actions a notification may carry.
inline constexpr size_t kNotificationMaxActions = 2;

enum class PlatformNotificationActionType { kButton, kText };

// A button (or text reply) of a notification.
struct PlatformNotificationAction {
  PlatformNotificationActionType type = PlatformNotificationActionType::kButton;
  std::string action;
  std::u16string title;
  GURL icon;
  std::optional<std::u16string> placeholder;

  bool operator==(const PlatformNotificationAction&) const = default;
};

// A notification as a page or service worker asks for it.
struct PlatformNotificationData {
  std::u16string title;
  std::u16string body;
  std::string tag;
  GURL image;
  GURL icon;
  GURL badge;
  // The null time when the page gave none.
  base::Time timestamp;
  bool renotify = false;
  bool silent = false;
  bool require_interaction = false;
  std::vector<PlatformNotificationAction> actions;

  bool operator==(const PlatformNotificationData&) const = default;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_PUBLIC_COMMON_NOTIFICATIONS_PLATFORM_NOTIFICATION_DATA_H_
