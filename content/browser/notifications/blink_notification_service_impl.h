#ifndef CONTENT_BROWSER_NOTIFICATIONS_BLINK_NOTIFICATION_SERVICE_IMPL_H_
#define CONTENT_BROWSER_NOTIFICATIONS_BLINK_NOTIFICATION_SERVICE_IMPL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/memory/weak_ptr.h"
#include "base/values.h"
#include "content/public/browser/render_process_host.h"
#include "mojo/public/cpp/bindings/local_binding.h"
#include "third_party/blink/public/common/notifications/notification_resources.h"
#include "third_party/blink/public/common/notifications/platform_notification_data.h"
#include "third_party/blink/public/common/storage_key/storage_key.h"
#include "third_party/blink/public/mojom/notifications/notification_service.mojom.h"
#include "third_party/blink/public/mojom/permissions/permission_status.mojom.h"
#include "url/gurl.h"

namespace content {

class BrowserContext;
class PlatformNotificationContextImpl;
class PlatformNotificationService;
class RenderFrameHostImpl;
class ServiceWorkerContextWrapper;
class WebContentsImpl;

// The source metadata a service worker's notification carries.
inline constexpr char kServiceWorkerNotificationSourceMetadata[] =
    "{\"service_worker\": true}";

// The browser's notification service of one document or worker. Before the
// engine shows a notification, a tab may suppress it (the browser only
// hears of it) and the browser's mute rules may mute it; the browser gets
// a metadata dictionary of every notification either way. UI thread only.
class BlinkNotificationServiceImpl : public blink::mojom::NotificationService {
 public:
  // `frame` is the requesting document (null for a service worker);
  // `service_worker_context` may be null.
  BlinkNotificationServiceImpl(
      PlatformNotificationContextImpl* notification_context,
      BrowserContext* browser_context,
      ServiceWorkerContextWrapper* service_worker_context,
      int render_process_id,
      const blink::StorageKey& storage_key,
      const GURL& document_url,
      base::WeakPtr<RenderFrameHostImpl> frame,
      RenderProcessHost::NotificationServiceCreatorType creator_type,
      mojo::PendingLocalReceiver<blink::mojom::NotificationService> receiver);
  BlinkNotificationServiceImpl(const BlinkNotificationServiceImpl&) = delete;
  BlinkNotificationServiceImpl& operator=(const BlinkNotificationServiceImpl&) =
      delete;
  ~BlinkNotificationServiceImpl() override;

  // Whether the mute rules `mute_rules` (JSON) mute a source whose metadata
  // text is `source_metadata`, null for a source without web contents. Bad
  // or unexpected JSON mutes nothing.
  static bool MatchNotificationMuteRules(std::string_view mute_rules,
                                         const std::string* source_metadata);

  // blink::mojom::NotificationService:
  void GetPermissionStatus(GetPermissionStatusCallback callback) override;
  void DisplayNonPersistentNotification(
      const std::string& token,
      const blink::PlatformNotificationData& platform_notification_data,
      const blink::NotificationResources& notification_resources,
      blink::mojom::NonPersistentNotificationListenerRemote event_listener)
      override;
  void DisplayPersistentNotification(
      int64_t service_worker_registration_id,
      const blink::PlatformNotificationData& platform_notification_data,
      const blink::NotificationResources& notification_resources,
      DisplayPersistentNotificationCallback callback) override;

 private:
  // Where a notification comes from, as the browser is told.
  struct SourceValues {
    std::string partition_id;
    std::string source_metadata;
    bool service_worker = false;
  };

  void OnConnectionError();

  // False after reporting a bad message.
  bool ValidateNotificationDataAndResources(
      const blink::PlatformNotificationData& platform_notification_data,
      const blink::NotificationResources& notification_resources);
  blink::mojom::PermissionStatus CheckPermissionStatus();
  // The embedder's notification display, if any.
  PlatformNotificationService* GetNotificationService();

  // The tab of the requesting document, if any.
  WebContentsImpl* GetWebContents();
  SourceValues GetSourceValues(WebContentsImpl* web_contents);
  // Whether the browser's mute rules mute `web_contents` (null for none).
  bool MatchNotificationService(WebContentsImpl* web_contents);

  // The report of a notification that was shown (`notification_id`) or
  // muted (`muted`, with an empty id), and of a suppressed one.
  void BuildNotificationMetadata(
      const blink::PlatformNotificationData& platform_notification_data,
      const std::string& notification_id,
      bool muted);
  void BuildNotificationMetadata(
      const blink::PlatformNotificationData& platform_notification_data,
      const std::string& notification_id);
  base::Value::Dict MakeNotificationMetadata(
      const blink::PlatformNotificationData& platform_notification_data,
      const std::string& notification_id,
      const SourceValues& source);

  void DidWriteNotificationData(
      DisplayPersistentNotificationCallback callback,
      blink::PlatformNotificationData platform_notification_data,
      bool success,
      const std::string& notification_id);

  PlatformNotificationContextImpl* const notification_context_;
  BrowserContext* const browser_context_;
  ServiceWorkerContextWrapper* const service_worker_context_;
  const int render_process_id_;
  const blink::StorageKey storage_key_;
  const GURL document_url_;
  const base::WeakPtr<RenderFrameHostImpl> frame_;
  const RenderProcessHost::NotificationServiceCreatorType creator_type_;
  mojo::LocalReceiver<blink::mojom::NotificationService> receiver_{this};
  base::WeakPtrFactory<BlinkNotificationServiceImpl> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_NOTIFICATIONS_BLINK_NOTIFICATION_SERVICE_IMPL_H_
