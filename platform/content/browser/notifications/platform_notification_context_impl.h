#ifndef CONTENT_BROWSER_NOTIFICATIONS_PLATFORM_NOTIFICATION_CONTEXT_IMPL_H_
#define CONTENT_BROWSER_NOTIFICATIONS_PLATFORM_NOTIFICATION_CONTEXT_IMPL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "content/public/browser/notification_database_data.h"
#include "content/public/browser/render_process_host.h"
#include "mojo/public/cpp/bindings/local_binding.h"
#include "third_party/blink/public/common/storage_key/storage_key.h"
#include "third_party/blink/public/mojom/notifications/notification_service.mojom.h"
#include "url/gurl.h"

namespace content {

class BlinkNotificationServiceImpl;
class BrowserContext;
class RenderFrameHostImpl;
class ServiceWorkerContextWrapper;

// A partition's notifications: the notification services of its documents
// and workers, and the stored persistent notifications, kept in memory.
// Writes and reads complete in posted tasks, as the database's would. UI
// thread only.
class PlatformNotificationContextImpl {
 public:
  using WriteResultCallback =
      base::OnceCallback<void(bool success,
                              const std::string& notification_id)>;
  using ReadResultCallback =
      base::OnceCallback<void(bool success,
                              const NotificationDatabaseData& data)>;

  // `service_worker_context` may be null; both outlive the context.
  PlatformNotificationContextImpl(
      BrowserContext* browser_context,
      ServiceWorkerContextWrapper* service_worker_context);
  PlatformNotificationContextImpl(const PlatformNotificationContextImpl&) =
      delete;
  PlatformNotificationContextImpl& operator=(
      const PlatformNotificationContextImpl&) = delete;
  ~PlatformNotificationContextImpl();

  // A service for a document (`frame`) or a worker in the process
  // `render_process_id`, bound to `receiver`; it lives until its
  // connection closes or the context goes.
  void CreateService(
      int render_process_id,
      const blink::StorageKey& storage_key,
      const GURL& document_url,
      base::WeakPtr<RenderFrameHostImpl> frame,
      RenderProcessHost::NotificationServiceCreatorType creator_type,
      mojo::PendingLocalReceiver<blink::mojom::NotificationService> receiver);
  // Called by a service whose connection closed; deletes it.
  void RemoveService(BlinkNotificationServiceImpl* service);
  size_t service_count() const { return services_.size(); }

  // Stores `data` for `origin` under the id made from
  // `persistent_notification_id`, which `callback` gets.
  void WriteNotificationData(int64_t persistent_notification_id,
                             int64_t service_worker_registration_id,
                             const GURL& origin,
                             const NotificationDatabaseData& data,
                             WriteResultCallback callback);
  // The stored notification `notification_id` of `origin`; fails when there
  // is none.
  void ReadNotificationData(const std::string& notification_id,
                            const GURL& origin,
                            ReadResultCallback callback);

 private:
  void DidWrite(NotificationDatabaseData data, WriteResultCallback callback);
  void DidRead(std::string notification_id,
               GURL origin,
               ReadResultCallback callback);

  BrowserContext* const browser_context_;
  ServiceWorkerContextWrapper* const service_worker_context_;
  std::vector<std::unique_ptr<BlinkNotificationServiceImpl>> services_;
  std::map<std::string, NotificationDatabaseData> records_;
  base::WeakPtrFactory<PlatformNotificationContextImpl> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_NOTIFICATIONS_PLATFORM_NOTIFICATION_CONTEXT_IMPL_H_
