#ifndef CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_CONTEXT_WRAPPER_H_
#define CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_CONTEXT_WRAPPER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/browser/service_worker/service_worker_process_manager.h"
#include "services/network/public/mojom/cross_origin_embedder_policy.mojom.h"
#include "third_party/blink/public/common/service_worker/service_worker_status_code.h"
#include "third_party/blink/public/mojom/service_worker/ancestor_frame_type.mojom.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {

class StoragePartitionImpl;

// One registration of a partition: its scope and script, the worker that
// runs it once started, and the push events that worker received.
struct ServiceWorkerRegistration {
  int64_t id = 0;
  GURL scope;
  GURL script_url;
  // The first-party storage key the registration lives under.
  url::Origin storage_key;
  network::mojom::CrossOriginEmbedderPolicyValue coep_value =
      network::mojom::CrossOriginEmbedderPolicyValue::kNone;
  // Whether it has an active version that events may go to.
  bool ready = true;
  // Whether it was registered from inside a fenced frame.
  blink::mojom::AncestorFrameType ancestor_frame_type =
      blink::mojom::AncestorFrameType::kNormalFrame;
  // Set once the worker was given a process.
  std::optional<int> embedded_worker_id;
  int process_id = ServiceWorkerProcessManager::kInvalidProcessId;
  // The payload of each push event received, in order; absent for an
  // event without one.
  std::vector<std::optional<std::string>> push_events;
};

// A partition's service workers: registrations by id and storage key, and
// their workers, started in processes the partition's process manager
// finds. Nothing runs script; an event is recorded on its registration.
// UI thread only.
class ServiceWorkerContextWrapper {
 public:
  // An entry the engine shows in DevTools' background services panel.
  struct BackgroundServiceEvent {
    int64_t registration_id;
    url::Origin origin;
    std::string event_name;
    std::map<std::string, std::string> metadata;
  };

  // `partition` owns the context; may be null for a context of none.
  explicit ServiceWorkerContextWrapper(StoragePartitionImpl* partition);
  ServiceWorkerContextWrapper(const ServiceWorkerContextWrapper&) = delete;
  ServiceWorkerContextWrapper& operator=(const ServiceWorkerContextWrapper&) =
      delete;
  ~ServiceWorkerContextWrapper();

  // An origin that navigation treats as having a registration.
  void AddRegistrationForOrigin(const url::Origin& origin) {
    origins_.insert(origin.Serialize());
  }
  bool MaybeHasRegistrationForOrigin(const url::Origin& origin) const {
    return !origin.opaque() && origins_.count(origin.Serialize()) > 0;
  }

  // Registers `script_url` for `scope` under the scope's origin with `id`
  // (which must be new here) and returns the registration.
  ServiceWorkerRegistration* AddRegistration(
      int64_t id,
      const GURL& scope,
      const GURL& script_url,
      network::mojom::CrossOriginEmbedderPolicyValue coep_value =
          network::mojom::CrossOriginEmbedderPolicyValue::kNone,
      bool ready = true);
  // The ready registration `id` under `storage_key`, or null.
  ServiceWorkerRegistration* FindReadyRegistrationForId(
      int64_t id,
      const url::Origin& storage_key);

  // Gives the registration's worker a process unless it has one.
  blink::ServiceWorkerStatusCode StartWorker(
      ServiceWorkerRegistration* registration);
  // Starts the worker and hands it a push event.
  blink::ServiceWorkerStatusCode DispatchPushEvent(
      ServiceWorkerRegistration* registration,
      std::optional<std::string> payload);

  void LogBackgroundServiceEvent(BackgroundServiceEvent event) {
    background_service_events_.push_back(std::move(event));
  }
  const std::vector<BackgroundServiceEvent>& background_service_events() const {
    return background_service_events_;
  }

  ServiceWorkerProcessManager* process_manager() { return &process_manager_; }

 private:
  std::set<std::string> origins_;
  ServiceWorkerProcessManager process_manager_;
  std::map<int64_t, std::unique_ptr<ServiceWorkerRegistration>> registrations_;
  int next_embedded_worker_id_ = 1;
  std::vector<BackgroundServiceEvent> background_service_events_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_CONTEXT_WRAPPER_H_
