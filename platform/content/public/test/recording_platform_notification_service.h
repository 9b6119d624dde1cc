/*
 * Takes the place of the platform's notification display in tests. Nothing is shown; each call is
 * copied into a list the test reads back. Ids come from a separate counter, so displaying a
 * notification uses none up and reading one records nothing.
 */
#ifndef CONTENT_PUBLIC_TEST_RECORDING_PLATFORM_NOTIFICATION_SERVICE_H_
#define CONTENT_PUBLIC_TEST_RECORDING_PLATFORM_NOTIFICATION_SERVICE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "content/public/browser/platform_notification_service.h"

namespace content {

// Records each notification it is asked to show; persistent ids count
// from 1.
class RecordingPlatformNotificationService
    : public PlatformNotificationService {
 public:
  struct Displayed {
    std::string notification_id;
    GURL origin;
    GURL document_url;
    std::string kestrel_partition_id;
    std::string notification_source_metadata;
    blink::PlatformNotificationData notification_data;
    blink::NotificationResources notification_resources;
  };

  // A reference to the live list: a later DisplayNotification() may reallocate it and invalidate
  // references to its entries.
  const std::vector<Displayed>& displayed() const { return displayed_; }

  // PlatformNotificationService:
  void DisplayNotification(
      const std::string& notification_id,
      const GURL& origin,
      const GURL& document_url,
      const std::string& kestrel_partition_id,
      const std::string& notification_source_metadata,
      const blink::PlatformNotificationData& notification_data,
      const blink::NotificationResources& notification_resources) override {
    // The braces fill Displayed by position, so this order must match its fields; swapping the two
    // URLs or two of the strings would still compile.
    displayed_.push_back({notification_id, origin, document_url,
                          kestrel_partition_id, notification_source_metadata,
                          notification_data, notification_resources});
  }
  int64_t ReadNextPersistentNotificationId() override {
    return next_persistent_notification_id_++;
  }

 private:
  std::vector<Displayed> displayed_;
  int64_t next_persistent_notification_id_ = 1;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_TEST_RECORDING_PLATFORM_NOTIFICATION_SERVICE_H_
