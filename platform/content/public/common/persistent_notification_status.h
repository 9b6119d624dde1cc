#ifndef CONTENT_PUBLIC_COMMON_PERSISTENT_NOTIFICATION_STATUS_H_
#define CONTENT_PUBLIC_COMMON_PERSISTENT_NOTIFICATION_STATUS_H_

namespace content {

// The outcome of handing an event of a persistent notification to its
// service worker.
enum class PersistentNotificationStatus {
  kSuccess,
  kServiceWorkerMissing,
  kServiceWorkerError,
  kDatabaseError,
};

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_PERSISTENT_NOTIFICATION_STATUS_H_
