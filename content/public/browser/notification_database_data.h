#ifndef CONTENT_PUBLIC_BROWSER_NOTIFICATION_DATABASE_DATA_H_
#define CONTENT_PUBLIC_BROWSER_NOTIFICATION_DATABASE_DATA_H_

#include <cstdint>
#include <optional>
#include <string>

#include "third_party/blink/public/common/notifications/notification_resources.h"
#include "third_party/blink/public/common/notifications/platform_notification_data.h"
#include "url/gurl.h"

namespace content {

// A stored persistent notification.
struct NotificationDatabaseData {
  std::string notification_id;
  GURL origin;
  int64_t service_worker_registration_id = 0;
  blink::PlatformNotificationData notification_data;
  std::optional<blink::NotificationResources> notification_resources;
  // The partition and the source (a JSON text) the notification came from;
  // either may be empty.
  std::string kestrel_partition_id;
  std::string notification_source_metadata;

  bool operator==(const NotificationDatabaseData&) const = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_NOTIFICATION_DATABASE_DATA_H_
