#ifndef CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_PROCESS_MANAGER_H_
#define CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_PROCESS_MANAGER_H_

class GURL;

namespace content {

class RenderProcessHost;
class SiteInstanceImpl;
class StoragePartitionImpl;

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
