#ifndef CONTENT_PUBLIC_BROWSER_PLATFORM_NOTIFICATION_SERVICE_H_
#define CONTENT_PUBLIC_BROWSER_PLATFORM_NOTIFICATION_SERVICE_H_

#include <cstdint>
#include <string>

#include "third_party/blink/public/common/notifications/notification_resources.h"
#include "third_party/blink/public/common/notifications/platform_notification_data.h"
#include "url/gurl.h"

namespace content {

// The embedder's notification display. UI thread only.
class PlatformNotificationService {
 public:
  virtual ~PlatformNotificationService() = default;

  // Shows the page notification `notification_id` of `origin`, asked for by
  // the document at `document_url`, from the partition `kestrel_partition_id`
  // and the source described by the JSON text `notification_source_metadata`
  // (both may be empty).
  virtual void DisplayNotification(
      const std::string& notification_id,
      const GURL& origin,
      const GURL& document_url,
      const std::string& kestrel_partition_id,
      const std::string& notification_source_metadata,
      const blink::PlatformNotificationData& notification_data,
      const blink::NotificationResources& notification_resources) = 0;

  // The id the next persistent notification is stored under; each call
  // gives a new one.
  virtual int64_t ReadNextPersistentNotificationId() = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_PLATFORM_NOTIFICATION_SERVICE_H_
