/*
 * Keeps a partition's service worker registrations and starts their workers on demand. A push
 * event goes through StartWorker, which gets a process from the process manager, and its payload
 * is recorded only if that succeeds. The map owns the registrations; callers hold raw pointers
 * into it.
 */
#include "content/browser/service_worker/service_worker_context_wrapper.h"

#include "base/check.h"
#include "third_party/blink/public/mojom/service_worker/ancestor_frame_type.mojom.h"

namespace content {

ServiceWorkerContextWrapper::ServiceWorkerContextWrapper(
    StoragePartitionImpl* partition)
    : process_manager_(partition) {}

ServiceWorkerContextWrapper::~ServiceWorkerContextWrapper() = default;

ServiceWorkerRegistration* ServiceWorkerContextWrapper::AddRegistration(
    int64_t id,
    const GURL& scope,
    const GURL& script_url,
    network::mojom::CrossOriginEmbedderPolicyValue coep_value,
    bool ready) {
  // The id must be new: storing under a used one would destroy the earlier registration and leave
  // pointers to it dangling.
  DCHECK(!registrations_.count(id)) << "registration " << id << " exists";
  auto registration = std::make_unique<ServiceWorkerRegistration>();
  registration->id = id;
  registration->scope = scope;
  registration->script_url = script_url;
  registration->storage_key = url::Origin::Create(scope);
  registration->coep_value = coep_value;
  registration->ready = ready;
  // Taken before the move, which leaves `registration` null.
  ServiceWorkerRegistration* result = registration.get();
  registrations_[id] = std::move(registration);
  // Makes MaybeHasRegistrationForOrigin find this origin, even when the registration is not ready.
  AddRegistrationForOrigin(result->storage_key);
  return result;
}

ServiceWorkerRegistration*
ServiceWorkerContextWrapper::FindReadyRegistrationForId(
    int64_t id,
    const url::Origin& storage_key) {
  auto it = registrations_.find(id);
  // An unknown id, an unready registration and a different storage key all give null, so the
  // caller cannot tell them apart.
  if (it == registrations_.end() || !it->second->ready ||
      it->second->storage_key != storage_key) {
    return nullptr;
  }
  return it->second.get();
}

blink::ServiceWorkerStatusCode ServiceWorkerContextWrapper::StartWorker(
    ServiceWorkerRegistration* registration) {
  // A worker id is set only after a process was allocated, so repeated starts do nothing.
  if (registration->embedded_worker_id) {
    return blink::ServiceWorkerStatusCode::kOk;
  }
  // The number is used up even if allocation fails: when 1 fails, the next attempt gets 2.
  const int worker_id = next_embedded_worker_id_++;
  ServiceWorkerProcessManager::AllocatedProcessInfo info;
  const blink::ServiceWorkerStatusCode status =
      process_manager_.AllocateWorkerProcess(
          worker_id, registration->script_url, registration->coep_value,
          /*can_use_existing_process=*/true,
          blink::mojom::AncestorFrameType::kNormalFrame, &info);
  if (status != blink::ServiceWorkerStatusCode::kOk) {
    return status;
  }
  // Written only on success, so that a failed start can be tried again.
  registration->embedded_worker_id = worker_id;
  registration->process_id = info.process_id;
  return status;
}

blink::ServiceWorkerStatusCode ServiceWorkerContextWrapper::DispatchPushEvent(
    ServiceWorkerRegistration* registration,
    std::optional<std::string> payload) {
  const blink::ServiceWorkerStatusCode status = StartWorker(registration);
  if (status != blink::ServiceWorkerStatusCode::kOk) {
    return status;
  }
  registration->push_events.push_back(std::move(payload));
  return blink::ServiceWorkerStatusCode::kOk;
}

}  // namespace content
