#include "content/browser/service_worker/service_worker_process_manager.h"

#include <string>

#include "base/check.h"
#include "content/browser/child_process_security_policy_impl.h"
#include "content/browser/kestrel_partition_report.h"
#include "content/browser/process_lock.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/public/browser/render_process_host.h"
#include "url/gurl.h"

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

void KestrelReportServiceWorkerProcessPartitionMismatch(
    const GURL& script_url,
    StoragePartitionImpl* worker_partition,
    RenderProcessHost* process,
    SiteInstanceImpl* site_instance,
    bool can_use_existing) {
  DCHECK(worker_partition);
  static const ReportKeys* const keys = new ReportKeys(kKeys);

  const std::string worker_description =
      DescribePartitionForReport(worker_partition);
  const std::string& worker_id = worker_partition->stamped_kestrel_id();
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
  const std::string lock = ChildProcessSecurityPolicyImpl::GetInstance()
                               ->GetProcessLock(process->GetID())
                               .ToString();
  const std::string process_id = std::to_string(process->GetID());
  const bool initialized = process->IsInitializedAndNotDead();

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
