#ifndef CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_PROCESS_MANAGER_H_
#define CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_PROCESS_MANAGER_H_

#include <map>

#include "base/memory/scoped_refptr.h"
#include "content/browser/service_worker/service_worker_metrics.h"
#include "services/network/public/mojom/cross_origin_embedder_policy.mojom.h"
#include "third_party/blink/public/common/service_worker/service_worker_status_code.h"
#include "third_party/blink/public/mojom/service_worker/ancestor_frame_type.mojom.h"

class GURL;

namespace content {

class RenderProcessHost;
class SiteInstanceImpl;
class StoragePartitionImpl;

// Finds the render processes a partition's service workers run in. UI
// thread only.
class ServiceWorkerProcessManager {
 public:
  static constexpr int kInvalidProcessId = -1;

  struct AllocatedProcessInfo {
    int process_id = kInvalidProcessId;
    ServiceWorkerMetrics::StartSituation start_situation =
        ServiceWorkerMetrics::StartSituation::UNKNOWN;
  };

  // `storage_partition` may be null, and must outlive the manager.
  explicit ServiceWorkerProcessManager(StoragePartitionImpl* storage_partition);
  ServiceWorkerProcessManager(const ServiceWorkerProcessManager&) = delete;
  ServiceWorkerProcessManager& operator=(const ServiceWorkerProcessManager&) =
      delete;
  ~ServiceWorkerProcessManager();

  // A process for the worker `embedded_worker_id` of `script_url`, in a
  // site instance within the partition's stamped id. The worker keeps it
  // until ReleaseWorkerProcess().
  blink::ServiceWorkerStatusCode AllocateWorkerProcess(
      int embedded_worker_id,
      const GURL& script_url,
      network::mojom::CrossOriginEmbedderPolicyValue coep_value,
      bool can_use_existing_process,
      blink::mojom::AncestorFrameType ancestor_frame_type,
      AllocatedProcessInfo* out_info);
  void ReleaseWorkerProcess(int embedded_worker_id);

  // Drops every worker's process; later allocations abort.
  void Shutdown();
  bool IsShutdown() const { return is_shutdown_; }

  // Every allocation answers with `process_id` at once.
  void SetProcessIdForTest(int process_id) {
    process_id_for_test_ = process_id;
  }

  // The site instance of a worker that holds a process, or null.
  SiteInstanceImpl* GetSiteInstanceForWorker(int embedded_worker_id) const;
  StoragePartitionImpl* storage_partition() const { return storage_partition_; }

 private:
  StoragePartitionImpl* const storage_partition_;
  bool is_shutdown_ = false;
  int process_id_for_test_ = kInvalidProcessId;
  std::map<int, scoped_refptr<SiteInstanceImpl>> worker_process_map_;
};

// A service worker of `script_url`, registered in `worker_partition` (never
// null), was given `process`, which lies in another partition or in none.
// Logs, keys and dumps the break and returns; nothing is changed.
void KestrelReportServiceWorkerProcessPartitionMismatch(
    const GURL& script_url,
    StoragePartitionImpl* worker_partition,
    RenderProcessHost* process,
    SiteInstanceImpl* site_instance,
    bool can_use_existing);

}  // namespace content

#endif  // CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_PROCESS_MANAGER_H_
