/*
 * Picks a renderer process for each service worker of one storage partition and keeps the choice
 * alive. AllocateWorkerProcess() derives an isolation state and a UrlInfo from the partition and
 * the script URL, creates a site instance from them and asks that for a process. The site instance
 * then stays in worker_process_map_ under the worker's id until ReleaseWorkerProcess() or
 * Shutdown() drops it. When the process turns out to lie in another partition, a report is written
 * through kestrel_partition_report and the allocation goes on.
 */
#include "content/browser/service_worker/service_worker_process_manager.h"

#include <string>

#include "base/check.h"
#include "base/logging.h"
#include "content/browser/child_process_security_policy_impl.h"
#include "content/browser/kestrel_partition_report.h"
#include "content/browser/process_lock.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/browser/url_info.h"
#include "content/browser/web_exposed_isolation_info.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/common/content_client.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {
namespace {

using base::debug::CrashKeySize;
using kestrel_partition_report::KeyBool;
using kestrel_partition_report::KeySpec;
using kestrel_partition_report::ReportKeys;
using kestrel_partition_report::ReportSpec;

constexpr const char* kExplanation[] = {
    "A service worker was given a renderer process in a different",
    "StoragePartition than the one owning its registration. Upstream",
    "Chromium CHECKs here (fatal from M159); Kestrel reports instead.",
    "Do NOT reinstate the fatal CHECK and do NOT silence this report:",
};

constexpr ReportSpec kReport = {
    .log_file = "service_worker_process_manager.cc",
    .log_line = 89,
    .banner = "==== KESTREL PARTITION INVARIANT VIOLATED (service worker) ====",
    .explanation = kExplanation,
    .runbook =
        "read kestrel_vantor/docs/runbooks/"
        "chromium-partition-process-mismatch.md",
    .rule_length = 63,
    .function_name = "KestrelReportServiceWorkerProcessPartitionMismatch",
    .file_stem = "service_worker_process_manager",
    .dump_line = 112,
};

// The order is a contract with KestrelReportServiceWorkerProcessPartitionMismatch(), which passes
// its values by position: a key added, removed or moved here needs the same change in that list.
constexpr KeySpec kKeys[] = {
    {"kspart-script_url", CrashKeySize::Size256},
    {"kspart-worker_partition", CrashKeySize::Size256},
    {"kspart-worker_kestrel_id", CrashKeySize::Size256},
    {"kspart-rph_partition", CrashKeySize::Size256},
    {"kspart-rph_kestrel_id", CrashKeySize::Size256},
    {"kspart-site_instance_id", CrashKeySize::Size256},
    {"kspart-site_info", CrashKeySize::Size256},
    {"kspart-process_lock", CrashKeySize::Size256},
    {"kspart-rph_id", CrashKeySize::Size32},
    {"kspart-reuse_allowed", CrashKeySize::Size32},
    {"kspart-rph_initialized", CrashKeySize::Size32},
};

}  // namespace

ServiceWorkerProcessManager::ServiceWorkerProcessManager(
    StoragePartitionImpl* storage_partition)
    : storage_partition_(storage_partition) {}

// Shutdown() may already have run; a second call finds an empty map and changes nothing.
ServiceWorkerProcessManager::~ServiceWorkerProcessManager() {
  Shutdown();
}

void ServiceWorkerProcessManager::Shutdown() {
  // Set before the map is cleared, so that code reached while the site instances are let go
  // already sees the manager as shut down.
  is_shutdown_ = true;
  worker_process_map_.clear();
}

// The pointer is borrowed from the map's reference. A caller that needs it beyond the worker's
// release must take a reference of its own.
SiteInstanceImpl* ServiceWorkerProcessManager::GetSiteInstanceForWorker(
    int embedded_worker_id) const {
  auto it = worker_process_map_.find(embedded_worker_id);
  return it == worker_process_map_.end() ? nullptr : it->second.get();
}

// An id without an entry is ignored, so releasing a worker whose allocation failed does no harm.
void ServiceWorkerProcessManager::ReleaseWorkerProcess(int embedded_worker_id) {
  worker_process_map_.erase(embedded_worker_id);
}

blink::ServiceWorkerStatusCode
ServiceWorkerProcessManager::AllocateWorkerProcess(
    int embedded_worker_id,
    const GURL& script_url,
    network::mojom::CrossOriginEmbedderPolicyValue coep_value,
    bool can_use_existing_process,
    blink::mojom::AncestorFrameType ancestor_frame_type,
    AllocatedProcessInfo* out_info) {
  // Reset first, so that a return with an error leaves an invalid id and an unknown situation,
  // whatever the caller passed in.
  out_info->process_id = kInvalidProcessId;
  out_info->start_situation = ServiceWorkerMetrics::StartSituation::UNKNOWN;

  // This comes before the shutdown test, so a process id set for a test is answered even after
  // Shutdown() or without a partition. No map entry is made, and GetSiteInstanceForWorker() does
  // not find such a worker.
  if (process_id_for_test_ != kInvalidProcessId) {
    out_info->process_id = process_id_for_test_;
    out_info->start_situation =
        ServiceWorkerMetrics::StartSituation::EXISTING_READY_PROCESS;
    return blink::ServiceWorkerStatusCode::kOk;
  }
  // Without a partition there is no browser context to run the worker in:
  // the manager is as good as shut down.
  if (IsShutdown() || !storage_partition_) {
    return blink::ServiceWorkerStatusCode::kErrorAbort;
  }
  // emplace() below does not replace an entry: a second allocation under the same id would keep
  // the old site instance and drop the new one, though its process had been handed out.
  DCHECK(!worker_process_map_.count(embedded_worker_id))
      << "worker " << embedded_worker_id << " already has a process";

  // Read once: a stamp written after this point reaches later workers only.
  const std::string worker_kestrel_id =
      storage_partition_->stamped_kestrel_id();
  BrowserContext* browser_context = storage_partition_->browser_context();

  const bool is_guest = storage_partition_->is_guest();
  WebExposedIsolationInfo isolation_info =
      WebExposedIsolationInfo::CreateNonIsolated();
  // Guests stay non-isolated whatever their embedder policy says. For the others the two policy
  // values count alike, and any other value also leaves the worker non-isolated.
  if (!is_guest &&
      (coep_value ==
           network::mojom::CrossOriginEmbedderPolicyValue::kRequireCorp ||
       coep_value ==
           network::mojom::CrossOriginEmbedderPolicyValue::kCredentialless)) {
    const url::Origin origin = url::Origin::Create(script_url);
    // Both isolated forms carry the worker's stamped id next to the origin, so the same origin
    // under two ids gives two different inputs.
    isolation_info =
        GetContentClient()->browser()->ShouldUrlUseApplicationIsolationLevel(
            browser_context, script_url)
            ? WebExposedIsolationInfo::CreateIsolatedApplication(
                  origin, worker_kestrel_id)
            : WebExposedIsolationInfo::CreateIsolated(origin,
                                                      worker_kestrel_id);
  }

  UrlInfo url_info(script_url);
  // The partition's own configuration goes in explicitly, which ties the site instance to the
  // partition that the process is compared with below.
  url_info.storage_partition_config = storage_partition_->GetConfig();
  url_info.web_exposed_isolation_info = isolation_info;

  scoped_refptr<SiteInstanceImpl> site_instance =
      SiteInstanceImpl::CreateForServiceWorker(
          browser_context, url_info, worker_kestrel_id,
          can_use_existing_process, is_guest,
          ancestor_frame_type == blink::mojom::AncestorFrameType::kFencedFrame);

  // The raw pointer is used until the end of this method, while `site_instance`, or later the map,
  // holds the site instance it came from.
  RenderProcessHost* process = site_instance->GetOrCreateProcess();
  // Compared before the liveness test, so a mismatch is reported even if the allocation then
  // fails.
  if (process->GetStoragePartition() != storage_partition_) {
    // The worker still runs in this process; the break is only reported.
    KestrelReportServiceWorkerProcessPartitionMismatch(
        script_url, storage_partition_, process, site_instance.get(),
        can_use_existing_process);
  }

  // The site instance started the process when it chose it; a process that
  // is still not running could not be started.
  if (!process->IsInitializedAndNotDead()) {
    LOG(ERROR) << "Couldn't start a new process!";
    // No map entry exists yet, so the local reference is the one let go here and the caller has
    // nothing to release.
    return blink::ServiceWorkerStatusCode::kErrorProcessNotFound;
  }
  // Must be read before the std::move() below, which leaves `site_instance` null. Only a reused
  // process counts as an existing one; every other assignment is recorded as new.
  const ServiceWorkerMetrics::StartSituation start_situation =
      site_instance->process_assignment() ==
              SiteInstanceProcessAssignment::REUSED_EXISTING_PROCESS
          ? ServiceWorkerMetrics::StartSituation::EXISTING_READY_PROCESS
          : ServiceWorkerMetrics::StartSituation::NEW_PROCESS;

  // From here on the map's reference keeps the site instance for the worker.
  worker_process_map_.emplace(embedded_worker_id, std::move(site_instance));
  out_info->process_id = process->GetID();
  out_info->start_situation = start_situation;
  return blink::ServiceWorkerStatusCode::kOk;
}

// Gathers both sides of the mismatch into strings first, then hands them to Run() twice: once as
// crash key values and once as labelled lines.
void KestrelReportServiceWorkerProcessPartitionMismatch(
    const GURL& script_url,
    StoragePartitionImpl* worker_partition,
    RenderProcessHost* process,
    SiteInstanceImpl* site_instance,
    bool can_use_existing) {
  DCHECK(worker_partition);
  // Built on the first report, shared by later ones and never deleted, so no destructor runs at
  // exit.
  static const ReportKeys* const keys = new ReportKeys(kKeys);

  const std::string worker_description =
      DescribePartitionForReport(worker_partition);
  const std::string& worker_id = worker_partition->stamped_kestrel_id();
  // Null when the process has no partition, which also counts as a mismatch. The cast keeps the
  // null, and the id then reads `<null>`, to tell it from a partition whose stamped id is empty.
  auto* process_partition =
      static_cast<StoragePartitionImpl*>(process->GetStoragePartition());
  const std::string rph_description =
      DescribePartitionForReport(process_partition);
  const std::string rph_id = process_partition
                                 ? process_partition->stamped_kestrel_id()
                                 : std::string("<null>");
  const std::string& site_instance_id =
      site_instance->GetSiteInfo().kestrel_id();
  const std::string site_info = site_instance->GetSiteInfo().GetDebugString();
  // The lock is looked up by process id in the security policy and so shows what the process is
  // held to, independently of the site info above.
  const std::string lock = ChildProcessSecurityPolicyImpl::GetInstance()
                               ->GetProcessLock(process->GetID())
                               .ToString();
  const std::string process_id = std::to_string(process->GetID());
  const bool initialized = process->IsInitializedAndNotDead();

  // The first list follows kKeys entry by entry. Mind the names: `rph_id` is the partition's
  // stamped id and fills kspart-rph_kestrel_id, while `process_id` fills kspart-rph_id. spec() is
  // meant for valid URLs only, so an invalid script URL leaves its key empty, and its text appears
  // just in the labelled lines, through possibly_invalid_spec().
  kestrel_partition_report::Run(
      kReport, *keys,
      {script_url.is_valid() ? script_url.spec() : std::string(),
       worker_description, worker_id, rph_description, rph_id, site_instance_id,
       site_info, lock, process_id, KeyBool(can_use_existing),
       KeyBool(initialized)},
      {
          {"script_url", script_url.possibly_invalid_spec()},
          {"worker_partition",
           worker_description + " (kestrel_id=" + worker_id + ")"},
          {"rph_partition", rph_description + " (kestrel_id=" + rph_id + ")"},
          {"site_instance",
           "kestrel_id=" + site_instance_id + " site_info=" + site_info},
          {"process", "id=" + process_id + " initialized=" +
                          (initialized ? "1" : "0") + " lock=" + lock},
          {"can_use_existing", can_use_existing ? "1" : "0"},
      });
}

}  // namespace content
