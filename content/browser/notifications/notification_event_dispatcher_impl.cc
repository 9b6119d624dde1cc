/*
 * Handles notification events along two separate paths. For non-persistent notifications, a map
 * from notification id to listener is filled by registration, and show and close events call the
 * listener found there. For stored notifications, click and close events read the record through
 * the origin's storage partition; when the read answers, the worker of the registration named in
 * the record is started. The outcome of that second path reaches the caller as a status through
 * its completion callback, and the listener map plays no part in it.
 */
#include "content/browser/notifications/notification_event_dispatcher_impl.h"

#include <utility>

#include "base/functional/bind.h"
#include "content/browser/notifications/platform_notification_context_impl.h"
#include "content/browser/service_worker/service_worker_context_wrapper.h"
#include "content/browser/storage_partition_impl.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/notification_database_data.h"
#include "third_party/blink/public/common/service_worker/service_worker_status_code.h"
#include "url/origin.h"

namespace content {
namespace {

// Starts the worker of the stored notification's registration, looked up
// in `partition`'s service-worker context.
void DispatchToWorker(
    StoragePartitionImpl* partition,
    NotificationEventDispatcherImpl::NotificationDispatchCompleteCallback
        callback,
    bool success,
    const NotificationDatabaseData& data) {
  // A failed read ends here, before any field of data is used. Each branch of this function runs
  // the once-only callback a single time, so a new early exit must run it too.
  if (!success) {
    std::move(callback).Run(PersistentNotificationStatus::kDatabaseError);
    return;
  }
  // Both the id and the origin come from the stored record, not from the arguments of the original
  // dispatch call.
  ServiceWorkerRegistration* registration =
      partition->GetServiceWorkerContext()->FindReadyRegistrationForId(
          data.service_worker_registration_id,
          url::Origin::Create(data.origin));
  if (!registration) {
    std::move(callback).Run(
        PersistentNotificationStatus::kServiceWorkerMissing);
    return;
  }
  const blink::ServiceWorkerStatusCode status =
      partition->GetServiceWorkerContext()->StartWorker(registration);
  // All start failures collapse into one value: a timeout and a failed script load, for instance,
  // both reach the caller as kServiceWorkerError.
  std::move(callback).Run(
      status == blink::ServiceWorkerStatusCode::kOk
          ? PersistentNotificationStatus::kSuccess
          : PersistentNotificationStatus::kServiceWorkerError);
}

// Reads the notification from the partition of `origin` among the profile's
// ordinary partitions and hands the event to its worker.
void DispatchNotificationEvent(
    BrowserContext* browser_context,
    const std::string& notification_id,
    const GURL& origin,
    NotificationEventDispatcherImpl::NotificationDispatchCompleteCallback
        callback) {
  auto* partition = static_cast<StoragePartitionImpl*>(
      browser_context->GetStoragePartitionForUrl(
          origin, /*kestrel_id=*/std::string(), /*can_create=*/true));
  // The partition owns its notification context, which drops the answer
  // when it goes: while the answer comes, the partition lives.
  partition->GetPlatformNotificationContext()->ReadNotificationData(
      notification_id, origin,
      base::BindOnce(&DispatchToWorker, partition, std::move(callback)));
}

}  // namespace

// static
NotificationEventDispatcherImpl*
NotificationEventDispatcherImpl::GetInstance() {
  // Built on the first call and never deleted, so no destructor runs at exit and the listener map
  // lasts as long as the process.
  static NotificationEventDispatcherImpl* instance =
      new NotificationEventDispatcherImpl();
  return instance;
}

NotificationEventDispatcherImpl::NotificationEventDispatcherImpl() = default;
NotificationEventDispatcherImpl::~NotificationEventDispatcherImpl() = default;

void NotificationEventDispatcherImpl::RegisterNonPersistentNotificationListener(
    const std::string& notification_id,
    blink::mojom::NonPersistentNotificationListenerRemote listener) {
  // Registering an id again replaces the earlier remote, and later events reach only the new one.
  non_persistent_listeners_[notification_id] = std::move(listener);
}

void NotificationEventDispatcherImpl::DispatchNonPersistentShowEvent(
    const std::string& notification_id) {
  auto it = non_persistent_listeners_.find(notification_id);
  // Using find rather than operator[] keeps an unknown id from adding an empty entry. The entry
  // stays in the map after the show event, since the close event still needs it.
  if (it != non_persistent_listeners_.end() && it->second) {
    it->second->OnShow();
  }
}

void NotificationEventDispatcherImpl::DispatchNonPersistentCloseEvent(
    const std::string& notification_id) {
  auto it = non_persistent_listeners_.find(notification_id);
  if (it == non_persistent_listeners_.end()) {
    return;
  }
  // The remote is moved out before the erase, which would otherwise destroy it before OnClose
  // could be sent. With the entry gone, a second close for the same id returns early, so OnClose
  // is sent at most once per registration.
  blink::mojom::NonPersistentNotificationListenerRemote listener =
      std::move(it->second);
  non_persistent_listeners_.erase(it);
  if (listener) {
    listener->OnClose();
  }
}

void NotificationEventDispatcherImpl::DispatchNotificationClickEvent(
    BrowserContext* browser_context,
    const std::string& notification_id,
    const GURL& origin,
    NotificationDispatchCompleteCallback dispatch_complete_callback) {
  DispatchNotificationEvent(browser_context, notification_id, origin,
                            std::move(dispatch_complete_callback));
}

void NotificationEventDispatcherImpl::DispatchNotificationCloseEvent(
    BrowserContext* browser_context,
    const std::string& notification_id,
    const GURL& origin,
    NotificationDispatchCompleteCallback dispatch_complete_callback) {
  DispatchNotificationEvent(browser_context, notification_id, origin,
                            std::move(dispatch_complete_callback));
}

}  // namespace content
