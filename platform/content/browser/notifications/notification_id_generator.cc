/*
 * Builds notification ids as plain strings: a kind prefix, the origin's spec and a last part,
 * joined by "#".
 */
#include "content/browser/notifications/notification_id_generator.h"

namespace content {

// static
std::string NotificationIdGenerator::GenerateForNonPersistentNotification(
    const GURL& origin,
    const std::string& token) {
  return "n#" + origin.spec() + "#" + token;
}

// static
std::string NotificationIdGenerator::GenerateForPersistentNotification(
    const GURL& origin,
    int64_t persistent_notification_id) {
  // A stored id of 7 makes the string end in "#7".
  return "p#" + origin.spec() + "#" +
         std::to_string(persistent_notification_id);
}

}  // namespace content
