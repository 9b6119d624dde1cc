/*
 * Delivers a push message to a service worker and reports the outcome. The message is bound into a
 * one-shot callback first, then the partition and the registration are looked up and handed to it.
 * From there the event is logged, dispatched and logged again with its status. These steps call
 * each other directly, and every path ends in DeliverMessageEnd(), which runs the caller's
 * callback once.
 */
#include "content/browser/push_messaging/push_messaging_router.h"

#include <map>
#include <utility>

#include "base/functional/bind.h"
#include "content/browser/service_worker/service_worker_context_wrapper.h"
#include "content/browser/storage_partition_impl.h"
#include "content/public/browser/browser_context.h"
#include "url/origin.h"

namespace content {
namespace {

// Text for the log entry of a completed event. The switch has no default, so a compiler that warns
// about unhandled enumerators can point out a new one; until it is added, its text is "Unknown
// error".
const char* StatusText(blink::ServiceWorkerStatusCode status) {
  switch (status) {
    case blink::ServiceWorkerStatusCode::kOk:
      return "Success";
    case blink::ServiceWorkerStatusCode::kErrorAbort:
      return "Operation has been aborted";
    case blink::ServiceWorkerStatusCode::kErrorProcessNotFound:
      return "Could not find a process";
    case blink::ServiceWorkerStatusCode::kErrorNotFound:
      return "Not found";
    case blink::ServiceWorkerStatusCode::kErrorStartWorkerFailed:
      return "Start worker failed";
    case blink::ServiceWorkerStatusCode::kErrorEventWaitUntilRejected:
      return "Event waitUntil rejected";
  }
  return "Unknown error";
}

}  // namespace

// static
void PushMessagingRouter::DeliverMessage(
    BrowserContext* browser_context,
    const std::string& kestrel_partition_id,
    const GURL& origin,
    int64_t service_worker_registration_id,
    const std::string& message_id,
    std::optional<std::string> payload,
    bool flag,
    PushEventCallback callback) {
  // Binds the first four arguments; the context and the registration are supplied by Run(). The
  // payload and the callback are moved in, so neither may be used further down.
  DeliverMessageCallback deliver_message_callback =
      base::BindOnce(&PushMessagingRouter::DeliverMessageToWorker, message_id,
                     std::move(payload), flag, std::move(callback));

  // The registration lives in the origin's partition of the product
  // partition the caller names, not in the one the origin alone maps to.
  auto* partition = static_cast<StoragePartitionImpl*>(
      browser_context->GetStoragePartitionForUrl(origin, kestrel_partition_id,
                                                 /*can_create=*/true));
  ServiceWorkerContextWrapper* context = partition->GetServiceWorkerContext();
  // May find nothing. The null is passed on, and DeliverMessageToWorker() turns it into an answer
  // for the caller.
  ServiceWorkerRegistration* registration = context->FindReadyRegistrationForId(
      service_worker_registration_id, url::Origin::Create(origin));
  std::move(deliver_message_callback).Run(context, registration);
}

// static
void PushMessagingRouter::DeliverMessageToWorker(
    const std::string& message_id,
    std::optional<std::string> payload,
    bool flag,
    PushEventCallback callback,
    ServiceWorkerContextWrapper* context,
    ServiceWorkerRegistration* registration) {
  // Nothing is logged on this path, because a log entry needs the registration's id and storage
  // key.
  if (!registration) {
    DeliverMessageEnd(std::move(callback),
                      blink::mojom::PushEventStatus::NO_SERVICE_WORKER);
    return;
  }
  std::map<std::string, std::string> metadata = {{"Message ID", message_id}};
  // A message without a payload gets no entry, which keeps it distinct from an empty payload,
  // logged as an empty string.
  if (payload) {
    metadata["Payload"] = *payload;
  }
  context->LogBackgroundServiceEvent(
      {registration->id, registration->storage_key, "Push event dispatched",
       std::move(metadata)});
  // The payload can be moved now because the log entry took a copy; logging after this call would
  // read a moved-from string.
  const blink::ServiceWorkerStatusCode status =
      context->DispatchPushEvent(registration, std::move(payload));
  RunPushEventCallback(context, registration, message_id, std::move(callback),
                       status);
}

// static
void PushMessagingRouter::RunPushEventCallback(
    ServiceWorkerContextWrapper* context,
    ServiceWorkerRegistration* registration,
    const std::string& message_id,
    PushEventCallback callback,
    blink::ServiceWorkerStatusCode status) {
  context->LogBackgroundServiceEvent(
      {registration->id,
       registration->storage_key,
       "Push event completed",
       {{"Message ID", message_id}, {"Status", StatusText(status)}}});
  // The log keeps the exact status, while the caller learns only success or failure: kErrorAbort
  // is logged as "Operation has been aborted" and reported as SERVICE_WORKER_ERROR.
  DeliverMessageEnd(std::move(callback),
                    status == blink::ServiceWorkerStatusCode::kOk
                        ? blink::mojom::PushEventStatus::SUCCESS
                        : blink::mojom::PushEventStatus::SERVICE_WORKER_ERROR);
}

// static
void PushMessagingRouter::DeliverMessageEnd(
    PushEventCallback callback,
    blink::mojom::PushEventStatus status) {
  std::move(callback).Run(status);
}

}  // namespace content
