/*
 * Keeps a partition's notification services and its stored notifications in memory. A write or a
 * read first copies its arguments into a task posted to the current thread, and that task touches
 * the record map and runs the callback, so no callback runs before the call that took it returns.
 * The tasks hold weak pointers: once the context is destroyed they do nothing and their callbacks
 * never run.
 */
#include "content/browser/notifications/platform_notification_context_impl.h"

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "content/browser/notifications/blink_notification_service_impl.h"
#include "content/browser/notifications/notification_id_generator.h"

namespace content {

PlatformNotificationContextImpl::PlatformNotificationContextImpl(
    BrowserContext* browser_context,
    ServiceWorkerContextWrapper* service_worker_context)
    : browser_context_(browser_context),
      service_worker_context_(service_worker_context) {}

PlatformNotificationContextImpl::~PlatformNotificationContextImpl() = default;

void PlatformNotificationContextImpl::CreateService(
    int render_process_id,
    const blink::StorageKey& storage_key,
    const GURL& document_url,
    base::WeakPtr<RenderFrameHostImpl> frame,
    RenderProcessHost::NotificationServiceCreatorType creator_type,
    mojo::PendingLocalReceiver<blink::mojom::NotificationService> receiver) {
  // The service gets a raw pointer back to this context, which owns it through the vector.
  services_.push_back(std::make_unique<BlinkNotificationServiceImpl>(
      this, browser_context_, service_worker_context_, render_process_id,
      storage_key, document_url, std::move(frame), creator_type,
      std::move(receiver)));
}

void PlatformNotificationContextImpl::RemoveService(
    BlinkNotificationServiceImpl* service) {
  // Matches by address. Erasing the owning pointer destroys the service, so a service that calls
  // this must not touch its own members afterwards.
  std::erase_if(services_, [service](const auto& owned) {
    return owned.get() == service;
  });
}

void PlatformNotificationContextImpl::WriteNotificationData(
    int64_t persistent_notification_id,
    int64_t service_worker_registration_id,
    const GURL& origin,
    const NotificationDatabaseData& data,
    WriteResultCallback callback) {
  // Works on a copy, where the id, origin and registration id from the arguments replace whatever
  // `data` held in those fields.
  NotificationDatabaseData record = data;
  record.notification_id =
      NotificationIdGenerator::GenerateForPersistentNotification(
          origin, persistent_notification_id);
  record.origin = origin;
  record.service_worker_registration_id = service_worker_registration_id;
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&PlatformNotificationContextImpl::DidWrite,
                                weak_factory_.GetWeakPtr(), std::move(record),
                                std::move(callback)));
}

void PlatformNotificationContextImpl::DidWrite(NotificationDatabaseData data,
                                               WriteResultCallback callback) {
  // Copied out first, because the record is moved into the map before the callback gets the id.
  const std::string notification_id = data.notification_id;
  // A second write with the same origin and number replaces the earlier record.
  records_[notification_id] = std::move(data);
  std::move(callback).Run(/*success=*/true, notification_id);
}

void PlatformNotificationContextImpl::ReadNotificationData(
    const std::string& notification_id,
    const GURL& origin,
    ReadResultCallback callback) {
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&PlatformNotificationContextImpl::DidRead,
                                weak_factory_.GetWeakPtr(), notification_id,
                                origin, std::move(callback)));
}

void PlatformNotificationContextImpl::DidRead(std::string notification_id,
                                              GURL origin,
                                              ReadResultCallback callback) {
  auto it = records_.find(notification_id);
  // A record that belongs to another origin is reported just like a missing one, with failure and
  // default data.
  if (it == records_.end() || it->second.origin != origin) {
    std::move(callback).Run(/*success=*/false, NotificationDatabaseData());
    return;
  }
  std::move(callback).Run(/*success=*/true, it->second);
}

}  // namespace content
