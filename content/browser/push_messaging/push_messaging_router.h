/*
 * Declares the static entry point and private steps that carry one push message to a service
 * worker and hand its outcome back. The signatures form a chain: the worker step takes a context
 * and a registration, the next takes a service worker status code, and the last takes only the
 * caller's callback and a push event status. The callback is passed by value through each of these
 * steps, because a OnceCallback can be moved but not copied and runs at most once.
 */
#ifndef CONTENT_BROWSER_PUSH_MESSAGING_PUSH_MESSAGING_ROUTER_H_
#define CONTENT_BROWSER_PUSH_MESSAGING_PUSH_MESSAGING_ROUTER_H_

#include <cstdint>
#include <optional>
#include <string>

#include "base/functional/callback.h"
#include "third_party/blink/public/common/service_worker/service_worker_status_code.h"
#include "third_party/blink/public/mojom/service_worker/push_event_status.mojom.h"
#include "url/gurl.h"

namespace content {

class BrowserContext;
class ServiceWorkerContextWrapper;
struct ServiceWorkerRegistration;

// Delivers push messages to service workers. UI thread only.
class PushMessagingRouter {
 public:
  using PushEventCallback =
      base::OnceCallback<void(blink::mojom::PushEventStatus)>;

  // No instance can exist, so whatever a delivery needs later has to travel in the arguments of
  // its steps.
  PushMessagingRouter() = delete;

  // Delivers the message to the ready registration
  // `service_worker_registration_id` of `origin` in the origin's partition
  // within `kestrel_partition_id`, which is created when it does not
  // exist. `callback` gets the outcome.
  static void DeliverMessage(BrowserContext* browser_context,
                             const std::string& kestrel_partition_id,
                             const GURL& origin,
                             int64_t service_worker_registration_id,
                             const std::string& message_id,
                             std::optional<std::string> payload,
                             bool flag,
                             PushEventCallback callback);

 private:
  using DeliverMessageCallback =
      base::OnceCallback<void(ServiceWorkerContextWrapper*,
                              ServiceWorkerRegistration*)>;

  // The context and registration come last and match DeliverMessageCallback, so the four leading
  // arguments can be bound first and the lookup result supplied afterwards.
  static void DeliverMessageToWorker(const std::string& message_id,
                                     std::optional<std::string> payload,
                                     bool flag,
                                     PushEventCallback callback,
                                     ServiceWorkerContextWrapper* context,
                                     ServiceWorkerRegistration* registration);
  // Takes the status in service worker terms, while `callback` expects a PushEventStatus, so a
  // translation lies between the two.
  static void RunPushEventCallback(ServiceWorkerContextWrapper* context,
                                   ServiceWorkerRegistration* registration,
                                   const std::string& message_id,
                                   PushEventCallback callback,
                                   blink::ServiceWorkerStatusCode status);
  // Needs neither a context nor a registration, so an outcome can be reported even where none was
  // found.
  static void DeliverMessageEnd(PushEventCallback callback,
                                blink::mojom::PushEventStatus status);
};

}  // namespace content

#endif  // CONTENT_BROWSER_PUSH_MESSAGING_PUSH_MESSAGING_ROUTER_H_
