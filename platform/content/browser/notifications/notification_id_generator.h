#ifndef CONTENT_BROWSER_NOTIFICATIONS_NOTIFICATION_ID_GENERATOR_H_
#define CONTENT_BROWSER_NOTIFICATIONS_NOTIFICATION_ID_GENERATOR_H_

#include <cstdint>
#include <string>

#include "url/gurl.h"

namespace content {

// Makes the ids notifications are shown and stored under: one for a page's
// notification from its origin and token, one for a persistent
// notification from its origin and stored id. The two never collide.
class NotificationIdGenerator {
 public:
  static std::string GenerateForNonPersistentNotification(
      const GURL& origin,
      const std::string& token);
  static std::string GenerateForPersistentNotification(
      const GURL& origin,
      int64_t persistent_notification_id);
};

}  // namespace content

#endif  // CONTENT_BROWSER_NOTIFICATIONS_NOTIFICATION_ID_GENERATOR_H_
