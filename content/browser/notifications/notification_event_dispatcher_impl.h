#ifndef CONTENT_BROWSER_NOTIFICATIONS_NOTIFICATION_EVENT_DISPATCHER_IMPL_H_
#define CONTENT_BROWSER_NOTIFICATIONS_NOTIFICATION_EVENT_DISPATCHER_IMPL_H_

#include <map>
#include <string>

#include "base/functional/callback.h"
#include "content/public/common/persistent_notification_status.h"
#include "third_party/blink/public/mojom/notifications/notification_service.mojom.h"
#include "url/gurl.h"

namespace content {

class BrowserContext;

// Hands the events of shown notifications to their pages: to the listener
// a page registered for a notification of its own, or to the service worker
// of a persistent one. One per process; UI thread only.
class NotificationEventDispatcherImpl {
 public:
  using NotificationDispatchCompleteCallback =
      base::OnceCallback<void(PersistentNotificationStatus)>;

  static NotificationEventDispatcherImpl* GetInstance();

  NotificationEventDispatcherImpl(const NotificationEventDispatcherImpl&) =
      delete;
  NotificationEventDispatcherImpl& operator=(
      const NotificationEventDispatcherImpl&) = delete;

  // Keeps `listener` for the notification `notification_id`, releasing one
  // kept before under that id.
  void RegisterNonPersistentNotificationListener(
      const std::string& notification_id,
      blink::mojom::NonPersistentNotificationListenerRemote listener);
  void DispatchNonPersistentShowEvent(const std::string& notification_id);
  // Also releases the listener.
  void DispatchNonPersistentCloseEvent(const std::string& notification_id);

  // The click and the close of the persistent notification
  // `notification_id` of `origin`, stored in the origin's partition among
  // the profile's ordinary partitions: its service worker is started for
  // the event.
  void DispatchNotificationClickEvent(
      BrowserContext* browser_context,
      const std::string& notification_id,
      const GURL& origin,
      NotificationDispatchCompleteCallback dispatch_complete_callback);
  void DispatchNotificationCloseEvent(
      BrowserContext* browser_context,
      const std::string& notification_id,
      const GURL& origin,
      NotificationDispatchCompleteCallback dispatch_complete_callback);

 private:
  NotificationEventDispatcherImpl();
  ~NotificationEventDispatcherImpl();

  std::map<std::string, blink::mojom::NonPersistentNotificationListenerRemote>
      non_persistent_listeners_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_NOTIFICATIONS_NOTIFICATION_EVENT_DISPATCHER_IMPL_H_
