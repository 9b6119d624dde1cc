#ifndef THIRD_PARTY_BLINK_PUBLIC_COMMON_NOTIFICATIONS_NOTIFICATION_RESOURCES_H_
#define THIRD_PARTY_BLINK_PUBLIC_COMMON_NOTIFICATIONS_NOTIFICATION_RESOURCES_H_

#include <vector>

namespace blink {

// A decoded notification image; only its size is kept here.
struct NotificationImage {
  int width = 0;
  int height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const NotificationImage&) const = default;
};

// The images the page fetched for a notification.
struct NotificationResources {
  NotificationImage image;
  NotificationImage notification_icon;
  NotificationImage badge;
  // One per action at most.
  std::vector<NotificationImage> action_icons;

  bool operator==(const NotificationResources&) const = default;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_PUBLIC_COMMON_NOTIFICATIONS_NOTIFICATION_RESOURCES_H_
