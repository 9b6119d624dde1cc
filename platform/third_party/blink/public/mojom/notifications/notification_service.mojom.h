/*
 * Declares the notification service and the proxy through which callers reach it. The proxy holds
 * no service pointer of its own: each call asks the shared connection for the implementation and
 * forwards to it if there is one. Callbacks are wrapped together with the connection on the way,
 * while a listener is moved through as it is.
 */
#ifndef THIRD_PARTY_BLINK_PUBLIC_MOJOM_NOTIFICATIONS_NOTIFICATION_SERVICE_MOJOM_H_
#define THIRD_PARTY_BLINK_PUBLIC_MOJOM_NOTIFICATIONS_NOTIFICATION_SERVICE_MOJOM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "mojo/public/cpp/bindings/local_binding.h"
#include "third_party/blink/public/common/notifications/notification_resources.h"
#include "third_party/blink/public/common/notifications/platform_notification_data.h"
#include "third_party/blink/public/mojom/permissions/permission_status.mojom.h"

namespace blink::mojom {

// The result given to a DisplayPersistentNotificationCallback; NONE means no error.
enum class PersistentNotificationError {
  NONE,
  INTERNAL_ERROR,
  PERMISSION_DENIED,
};

// The page's listener for the events of a notification it showed. The
// page hands its end over with the notification; whoever holds it last
// releases it.
class NonPersistentNotificationListener {
 public:
  // Virtual because the remote is a unique_ptr to this base type, which deletes the page's
  // listener through it.
  virtual ~NonPersistentNotificationListener() = default;
  virtual void OnShow() = 0;
  virtual void OnClose() = 0;
};
using NonPersistentNotificationListenerRemote =
    std::unique_ptr<NonPersistentNotificationListener>;

// Declared ahead because NotificationService names it as Proxy_, while the proxy derives from
// NotificationService and so has to be defined after it.
class NotificationServiceProxy;

// The browser's notification service for one document or worker.
class NotificationService {
 public:
  using Proxy_ = NotificationServiceProxy;
  using GetPermissionStatusCallback =
      base::OnceCallback<void(PermissionStatus)>;
  using DisplayPersistentNotificationCallback =
      base::OnceCallback<void(PersistentNotificationError)>;

  virtual ~NotificationService() = default;

  virtual void GetPermissionStatus(GetPermissionStatusCallback callback) = 0;
  // Has no reply callback: the listener is the one channel back to the page. It is passed by
  // value, so the implementation becomes its owner.
  virtual void DisplayNonPersistentNotification(
      const std::string& token,
      const PlatformNotificationData& notification_data,
      const NotificationResources& notification_resources,
      NonPersistentNotificationListenerRemote event_listener) = 0;
  // Tied to a service worker registration instead of a token and listener; the outcome comes back
  // through `callback`, which can run at most once.
  virtual void DisplayPersistentNotification(
      int64_t service_worker_registration_id,
      const PlatformNotificationData& notification_data,
      const NotificationResources& notification_resources,
      DisplayPersistentNotificationCallback callback) = 0;
};

// The caller's end: each call reaches the service while the connection is
// open and is dropped after it closed.
class NotificationServiceProxy : public NotificationService {
 public:
  // `connection` must not be null: the methods below dereference it without a check.
  explicit NotificationServiceProxy(
      scoped_refptr<mojo::internal::LocalConnection<NotificationService>>
          connection)
      : connection_(std::move(connection)) {}

  void GetPermissionStatus(GetPermissionStatusCallback callback) override {
    // Looked up anew on each call, since the connection may have closed since the last one. With
    // no implementation, `callback` is destroyed without being run, so a caller can't count on a
    // reply.
    if (NotificationService* impl = connection_->impl()) {
      impl->GetPermissionStatus(
          mojo::internal::WrapReply(connection_, std::move(callback)));
    }
  }
  void DisplayNonPersistentNotification(
      const std::string& token,
      const PlatformNotificationData& notification_data,
      const NotificationResources& notification_resources,
      NonPersistentNotificationListenerRemote event_listener) override {
    // On a closed connection the listener is not moved on; it is destroyed with this parameter,
    // and neither OnShow nor OnClose is called from here.
    if (NotificationService* impl = connection_->impl()) {
      impl->DisplayNonPersistentNotification(token, notification_data,
                                             notification_resources,
                                             std::move(event_listener));
    }
  }
  void DisplayPersistentNotification(
      int64_t service_worker_registration_id,
      const PlatformNotificationData& notification_data,
      const NotificationResources& notification_resources,
      DisplayPersistentNotificationCallback callback) override {
    // A closed connection is not reported as INTERNAL_ERROR: the callback is dropped unrun, as in
    // GetPermissionStatus.
    if (NotificationService* impl = connection_->impl()) {
      impl->DisplayPersistentNotification(
          service_worker_registration_id, notification_data,
          notification_resources,
          mojo::internal::WrapReply(connection_, std::move(callback)));
    }
  }

 private:
  scoped_refptr<mojo::internal::LocalConnection<NotificationService>>
      connection_;
};

}  // namespace blink::mojom

#endif  // THIRD_PARTY_BLINK_PUBLIC_MOJOM_NOTIFICATIONS_NOTIFICATION_SERVICE_MOJOM_H_
