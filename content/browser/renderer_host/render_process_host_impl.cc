/*
 * Picks or makes the renderer process host for a site instance and keeps track of the live hosts.
 * GetProcessHostForSiteInstance() is the main path: it tries a host to reuse, then a waiting
 * service worker process, then the spare, and falls back to CreateRenderProcessHost(). These
 * lookups share file-level tables that refer to hosts by id, and the destructor takes a host out
 * of them. A host frees itself once its keep-alive count drops to zero. The last part builds two
 * partition reports, which describe a broken rule and let the caller carry on.
 */
#include "content/browser/renderer_host/render_process_host_impl.h"

#include <string>
#include <utility>
#include <vector>

#include "base/check.h"
#include "base/logging.h"
#include "base/metrics/histogram_functions.h"
#include "content/browser/child_process_security_policy_impl.h"
#include "content/browser/isolation_context.h"
#include "content/browser/kestrel_partition_report.h"
#include "content/browser/process_lock.h"
#include "content/browser/renderer_host/spare_render_process_host_manager_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/render_process_host_factory.h"

namespace content {
namespace {

// Not owned. While it is set, CreateRenderProcessHost() asks it for each host, so a test must
// reset it before the factory goes away.
RenderProcessHostFactory* g_render_process_host_factory = nullptr;
// The id of the host the reuse step picks in tests; 0 for none.
int g_process_for_reuse_for_testing = 0;

// Every live host by id.
std::map<int, RenderProcessHostImpl*>& AllHosts() {
  // Allocated once and left alive, so no static destructor runs at exit while hosts may still look
  // themselves up.
  static std::map<int, RenderProcessHostImpl*>* hosts =
      new std::map<int, RenderProcessHostImpl*>();
  return *hosts;
}

// The counter is raised before it is returned, so the first id is 1 and 0 stays free to mean "no
// host". It has no lock, so hosts must be made on one thread.
int NextChildProcessId() {
  static int last_id = 0;
  return ++last_id;
}

// Process-per-site: (host id, site) pairs.
std::vector<std::pair<int, SiteInfo>>& SoleProcessHosts() {
  static auto* hosts = new std::vector<std::pair<int, SiteInfo>>();
  return *hosts;
}

// Processes that started for a service worker and serve no page of its
// site yet: (host id, the worker's site).
std::vector<std::pair<int, SiteInfo>>& UnmatchedServiceWorkerProcesses() {
  static auto* processes = new std::vector<std::pair<int, SiteInfo>>();
  return *processes;
}

// Drops every entry of a host from both lists; a host may have several, for instance one per site.
// The destructor calls this, so that the lists do not grow with ids that FromID() no longer finds.
void ForgetHost(int id) {
  std::erase_if(SoleProcessHosts(),
                [id](const auto& entry) { return entry.first == id; });
  std::erase_if(UnmatchedServiceWorkerProcesses(),
                [id](const auto& entry) { return entry.first == id; });
}

// Returns the first registered live host of the same principal. The browser context is compared as
// well, because the list is shared by all contexts and a site open in two of them must not end up
// in one process.
RenderProcessHost* GetSoleProcessHostForSite(
    const IsolationContext& isolation_context,
    const SiteInfo& site_info) {
  for (const auto& [id, site] : SoleProcessHosts()) {
    RenderProcessHost* host = RenderProcessHost::FromID(id);
    if (host && site.IsSamePrincipalWith(site_info) &&
        host->GetBrowserContext() ==
            isolation_context.browser_or_resource_context()) {
      return host;
    }
  }
  return nullptr;
}

// Walks the hosts in ascending id order, so the oldest host with a committed frame of the site
// wins. Neither the partition pointer nor the process lock is looked at here; the caller runs
// IsSuitableHost() on the result.
RenderProcessHost* FindReusableProcessHostForSiteInstance(
    SiteInstanceImpl* site_instance) {
  for (const auto& [id, host] : AllHosts()) {
    if (host->GetBrowserContext() != site_instance->GetBrowserContext()) {
      continue;
    }
    if (host->HostsFramesWithSite(site_instance->GetSiteInfo())) {
      return host;
    }
  }
  return nullptr;
}

// Finds a listed worker process of the same context and principal and removes its entry, so that
// one entry serves one taker.
RenderProcessHost* TakeUnmatchedServiceWorkerProcess(
    SiteInstanceImpl* site_instance) {
  auto& processes = UnmatchedServiceWorkerProcesses();
  for (auto it = processes.begin(); it != processes.end(); ++it) {
    RenderProcessHost* host = RenderProcessHost::FromID(it->first);
    if (host &&
        host->GetBrowserContext() == site_instance->GetBrowserContext() &&
        it->second.IsSamePrincipalWith(site_instance->GetSiteInfo())) {
      // The erase invalidates the iterator and the references into the list, which is harmless
      // only because the function returns at once.
      processes.erase(it);
      return host;
    }
  }
  return nullptr;
}

bool ShouldLockProcessToSite(const IsolationContext& isolation_context,
                             const SiteInfo& site_info) {
  return site_info.RequiresDedicatedProcess(isolation_context);
}

}  // namespace

// static
RenderProcessHost* RenderProcessHost::FromID(int id) {
  // Unknown ids give null, which covers 0 and the ids of destroyed hosts. Code that keeps an id
  // instead of a pointer relies on this.
  auto it = AllHosts().find(id);
  return it == AllHosts().end() ? nullptr : it->second;
}

// static
size_t RenderProcessHost::GetCount() {
  return AllHosts().size();
}

// Enters the host in the id table and in the security policy, so FromID() and GetProcessLock() can
// be used on it from here on. The keep-alive count starts at 0, and nothing frees the host until
// someone calls Cleanup() or drops a last reference.
RenderProcessHostImpl::RenderProcessHostImpl(
    BrowserContext* browser_context,
    StoragePartitionImpl* storage_partition)
    : id_(NextChildProcessId()),
      browser_context_(browser_context),
      storage_partition_(storage_partition) {
  DCHECK(browser_context_);
  AllHosts()[id_] = this;
  ChildProcessSecurityPolicyImpl::GetInstance()->Add(id_, browser_context_);
}

// The order matters: the spare manager is told first, while the host can still be found by id and
// has its security state. The id table entry goes last.
RenderProcessHostImpl::~RenderProcessHostImpl() {
  DCHECK_EQ(0, keep_alive_ref_count_);
  SpareRenderProcessHostManagerImpl::Get().OnHostDestroyed(this);
  ForgetHost(id_);
  ChildProcessSecurityPolicyImpl::GetInstance()->Remove(id_);
  AllHosts().erase(id_);
}

// static
RenderProcessHost* RenderProcessHostImpl::GetProcessHostForSiteInstance(
    SiteInstanceImpl* site_instance) {
  // Each step below runs only while no host has been found, and each records how it found one.
  // Since the last step makes a host, UNKNOWN is not what gets stored in the end. Init() is not
  // called here.
  const SiteInfo& site_info = site_instance->GetSiteInfo();
  const IsolationContext& isolation_context =
      site_instance->GetIsolationContext();
  BrowserContext* browser_context = site_instance->GetBrowserContext();
  const SiteInstanceImpl::ProcessReusePolicy reuse_policy =
      site_instance->process_reuse_policy();
  SiteInstanceProcessAssignment assignment =
      SiteInstanceProcessAssignment::UNKNOWN;

  RenderProcessHost* host = nullptr;
  switch (reuse_policy) {
    case SiteInstanceImpl::ProcessReusePolicy::PROCESS_PER_SITE:
      // Finds a host only after RegisterSoleProcessHostForSite() has entered one for the site, so
      // the first instance of a site falls through to the later steps.
      host = GetSoleProcessHostForSite(isolation_context, site_info);
      break;
    case SiteInstanceImpl::ProcessReusePolicy::
        REUSE_PENDING_OR_COMMITTED_SITE_SUBFRAME:
    case SiteInstanceImpl::ProcessReusePolicy::
        REUSE_PENDING_OR_COMMITTED_SITE_WORKER:
      host = FindReusableProcessHostForSiteInstance(site_instance);
      break;
    case SiteInstanceImpl::ProcessReusePolicy::DEFAULT:
      break;
  }
  // The lookups above go by site and browser context. This adds the partition and the process
  // lock; a host that fails is dropped and the search goes on with the next step.
  if (host && !IsSuitableHost(host, isolation_context, site_info)) {
    host = nullptr;
  }
  // Tests may have the reuse step pick a host of their choice.
  if (RenderProcessHost* forced =
          RenderProcessHost::FromID(g_process_for_reuse_for_testing)) {
    // Set after the suitability check, so the forced host is used even where it does not fit. That
    // lets a test reach the partition report below. With id 0, or the id of a destroyed host,
    // FromID() finds nothing and the earlier result stands.
    host = forced;
  }
  if (host) {
    assignment = SiteInstanceProcessAssignment::REUSED_EXISTING_PROCESS;
  }

  // A worker's own process is left for a page of its site unless the
  // worker may share.
  if (!host &&
      !(reuse_policy == SiteInstanceImpl::ProcessReusePolicy::DEFAULT &&
        site_instance->is_for_service_worker())) {
    // A page gets here whatever its reuse policy; a service worker gets here only if its policy is
    // not DEFAULT.
    host = TakeUnmatchedServiceWorkerProcess(site_instance);
    if (host && !IsSuitableHost(host, isolation_context, site_info)) {
      host = nullptr;
    }
    if (host) {
      assignment = SiteInstanceProcessAssignment::REUSED_EXISTING_PROCESS;
    }
  }

  if (!host) {
    // A null result means there is no spare for this instance, for example because the spare
    // serves the ordinary partition and the instance belongs to "p".
    host = SpareRenderProcessHostManagerImpl::Get().MaybeTakeSpare(
        browser_context, site_instance);
    if (host) {
      assignment = SiteInstanceProcessAssignment::USED_SPARE_PROCESS;
    }
  }

  if (!host) {
    host = CreateRenderProcessHost(browser_context, site_instance,
                                   /*is_spare=*/false);
    assignment = SiteInstanceProcessAssignment::CREATED_NEW_PROCESS;
  }

  // Must come before the partition check: the report reads the assignment back from the site
  // instance and would otherwise print a stale value.
  site_instance->set_process_assignment(assignment);
  if (site_instance->is_for_service_worker()) {
    // Entered after the lookups, so a worker cannot be handed the entry it is about to make. The
    // next site instance of the same principal that may use the list takes it.
    UnmatchedServiceWorkerProcesses().emplace_back(host->GetID(), site_info);
  }

  // The chosen process should serve the site instance's partition. A break
  // is reported and the process used all the same.
  StoragePartition* expected =
      browser_context->GetStoragePartitionForSiteInstance(site_instance,
                                                          /*can_create=*/false);
  // A missing partition counts as a break. It is tested on its own because a host without a
  // partition would compare equal to null. The cast requires that hosts from a test factory are
  // RenderProcessHostImpl objects too.
  if (!expected ||
      !static_cast<RenderProcessHostImpl*>(host)->InSameStoragePartition(
          expected)) {
    KestrelReportProcessOutsideSiteInstancePartition(host, expected,
                                                     site_instance);
  }

  base::UmaHistogramEnumeration(
      "BrowserRenderProcessHost.SiteInstanceRenderProcessAssignment",
      assignment);
  // Covers both reuse steps. DEFAULT can therefore show up as the policy, when a page took over a
  // service worker's process.
  if (assignment == SiteInstanceProcessAssignment::REUSED_EXISTING_PROCESS) {
    base::UmaHistogramEnumeration(
        "BrowserRenderProcessHost.ReuseExistingProcess.ReusePolicy",
        reuse_policy);
  }
  return host;
}

// static
RenderProcessHost* RenderProcessHostImpl::CreateRenderProcessHost(
    BrowserContext* browser_context,
    SiteInstanceImpl* site_instance,
    bool is_spare) {
  // Creates the partition if needed, so the lookup with can_create=false in
  // GetProcessHostForSiteInstance() finds it afterwards.
  auto* storage_partition = static_cast<StoragePartitionImpl*>(
      browser_context->GetStoragePartitionForSiteInstance(site_instance,
                                                          /*can_create=*/true));
  // StampPartition() reads the instance's SiteInfo, so a spare made without an instance leaves the
  // stamp as it was.
  if (site_instance) {
    StampPartition(storage_partition, site_instance, is_spare);
  }

  // The stamp has been written by now, so hosts from a factory leave the same trace on the
  // partition. The factory is not given the partition and has to choose its own.
  if (g_render_process_host_factory) {
    return g_render_process_host_factory
        ->CreateRenderProcessHost(browser_context, site_instance)
        .release();
  }
  // The raw pointer has no owner; the host deletes itself in Cleanup().
  return new RenderProcessHostImpl(browser_context, storage_partition);
}

// static
void RenderProcessHostImpl::StampPartition(StoragePartitionImpl* partition,
                                           SiteInstanceImpl* site_instance,
                                           bool is_spare) {
  DCHECK(partition);
  const std::string& id = site_instance->GetSiteInfo().kestrel_id();
  const std::string& domain = partition->GetConfig().partition_domain();
  const std::string& previous = partition->stamped_kestrel_id();
  // An empty id is not a mismatch, whatever the domain. Id "q" on domain "p" is one.
  const bool mismatch = !id.empty() && id != domain;
  // The second half catches a change of stamp even where the domain fits: with previous stamp "p",
  // id "q" and domain "q" there is no mismatch, yet the change is reported. Previous "p" and an
  // empty id go to the warning below. An empty previous stamp with id and domain both "p" passes
  // silently.
  if (mismatch || (!previous.empty() && !id.empty() && previous != id)) {
    // The report prints the stamp as it was before this creation.
    KestrelReportSiteInstancePartitionIdMismatch(site_instance, partition,
                                                 is_spare);
  } else if (!previous.empty() && id.empty()) {
    LOG(WARNING) << "Kestrel (#partitions): partition " << domain
                 << " kestrel id cleared by "
                 << site_instance->GetSiteInfo().GetDebugString();
  }
  // Written last, because the report reads the old stamp from the partition. The new id is stored
  // even after a report, and an empty id clears the stamp.
  partition->stamped_kestrel_id_ = id;
}

// static
bool RenderProcessHostImpl::IsSuitableHost(
    RenderProcessHost* host,
    const IsolationContext& isolation_context,
    const SiteInfo& site_info) {
  BrowserContext* browser_context =
      isolation_context.browser_or_resource_context();
  if (host->GetBrowserContext() != browser_context) {
    return false;
  }
  // Asking must not create a partition as a side effect. One that does not exist comes back as
  // null, which a host with a partition does not match.
  if (!static_cast<RenderProcessHostImpl*>(host)->InSameStoragePartition(
          browser_context->GetStoragePartition(
              site_info.storage_partition_config(), /*can_create=*/false))) {
    return false;
  }
  const ProcessLock lock =
      ChildProcessSecurityPolicyImpl::GetInstance()->GetProcessLock(
          host->GetID());
  const bool needs_site_lock =
      ShouldLockProcessToSite(isolation_context, site_info);
  if (lock.is_invalid()) {
    // A process that served pages without a lock cannot take a site that
    // needs one.
    return host->IsUnused() || !needs_site_lock;
  }
  // A host locked to one site is refused to a site that needs no lock of its own, as well as to a
  // different site.
  if (lock.is_locked_to_site()) {
    return needs_site_lock && lock == ProcessLock::FromSiteInfo(site_info);
  }
  // The process is locked but open to several sites. The lock is rebuilt from the site's
  // partition, isolation, id, guest and fenced state, and a difference in what it compares refuses
  // the host.
  return !needs_site_lock &&
         lock == ProcessLock::CreateAllowAnySite(
                     site_info.storage_partition_config(),
                     site_info.web_exposed_isolation_info(),
                     site_info.kestrel_id(), site_info.is_guest(),
                     site_info.is_fenced());
}

// static
void RenderProcessHostImpl::AddFrameWithSite(RenderProcessHost* host,
                                             const SiteInfo& site_info) {
  // A site not yet in the map starts at 0 and becomes 1. Each call needs a matching
  // RemoveFrameWithSite().
  ++static_cast<RenderProcessHostImpl*>(host)->frames_with_site_[site_info];
}

// static
void RenderProcessHostImpl::RemoveFrameWithSite(RenderProcessHost* host,
                                                const SiteInfo& site_info) {
  SiteCounts& counts =
      static_cast<RenderProcessHostImpl*>(host)->frames_with_site_;
  auto it = counts.find(site_info);
  // A count of 2 drops to 1 and stays; 1 drops to 0 and the entry is erased, because
  // HostsFramesWithSite() tests for the key and not for the count. A site that was not added is
  // ignored.
  if (it != counts.end() && --it->second == 0) {
    counts.erase(it);
  }
}

// static
void RenderProcessHostImpl::RegisterSoleProcessHostForSite(
    RenderProcessHost* host,
    SiteInstanceImpl* site_instance) {
  // The first host registered for a site keeps the role while it lives; later calls for that site
  // change nothing. Its destruction clears the entry, and another host can then be registered.
  if (!GetSoleProcessHostForSite(site_instance->GetIsolationContext(),
                                 site_instance->GetSiteInfo())) {
    SoleProcessHosts().emplace_back(host->GetID(),
                                    site_instance->GetSiteInfo());
  }
}

// static
void RenderProcessHostImpl::set_render_process_host_factory_for_testing(
    RenderProcessHostFactory* factory) {
  g_render_process_host_factory = factory;
}

// static
RenderProcessHostFactory*
RenderProcessHostImpl::get_render_process_host_factory_for_testing() {
  return g_render_process_host_factory;
}

// static
void RenderProcessHostImpl::SetProcessForReuseForTesting(
    RenderProcessHost* host) {
  // Keeps the id and not the pointer, so a host destroyed in the meantime is simply not found.
  g_process_for_reuse_for_testing = host ? host->GetID() : 0;
}

bool RenderProcessHostImpl::HostsFramesWithSite(
    const SiteInfo& site_info) const {
  return frames_with_site_.count(site_info) > 0;
}

void RenderProcessHostImpl::ProcessDied() {
  // The object stays in the id table and keeps its partition, frame counts and references. Only
  // IsInitializedAndNotDead() changes, until Init() clears the flag.
  is_dead_ = true;
}

bool RenderProcessHostImpl::InSameStoragePartition(
    StoragePartition* partition) const {
  // Compares identity, not configuration. Null matches a host that was made without a partition.
  return storage_partition_ == partition;
}

int RenderProcessHostImpl::GetID() const {
  return id_;
}

BrowserContext* RenderProcessHostImpl::GetBrowserContext() const {
  return browser_context_;
}

StoragePartition* RenderProcessHostImpl::GetStoragePartition() const {
  return storage_partition_;
}

bool RenderProcessHostImpl::Init() {
  is_initialized_ = true;
  is_dead_ = false;
  return true;
}

bool RenderProcessHostImpl::IsInitializedAndNotDead() const {
  return is_initialized_ && !is_dead_;
}

bool RenderProcessHostImpl::IsUnused() const {
  return is_unused_;
}

void RenderProcessHostImpl::SetIsUsed() {
  // One way: nothing sets the flag back. From now on IsSuitableHost() refuses this host to sites
  // that need a lock if it has none.
  is_unused_ = false;
}

void RenderProcessHostImpl::IncrementKeepAliveRefCount() {
  ++keep_alive_ref_count_;
}

void RenderProcessHostImpl::DecrementKeepAliveRefCount() {
  DCHECK_GT(keep_alive_ref_count_, 0);
  // Dropping the last reference deletes the host, so callers must not touch it after this call.
  if (--keep_alive_ref_count_ == 0) {
    Cleanup();
  }
}

void RenderProcessHostImpl::Cleanup() {
  // With references left this does nothing, and the last DecrementKeepAliveRefCount() calls it
  // again. A host that was never referenced is deleted right away, so it must live on the heap.
  if (keep_alive_ref_count_ == 0) {
    delete this;
  }
}

namespace {

using base::debug::CrashKeySize;
using kestrel_partition_report::Field;
using kestrel_partition_report::KeyBool;
using kestrel_partition_report::KeySpec;
using kestrel_partition_report::ReportKeys;
using kestrel_partition_report::ReportSpec;

constexpr char kRunbook[] =
    "kestrel_vantor/docs/runbooks/chromium-partition-process-mismatch.md";

constexpr const char* kStampExplanation[] = {
    "A SiteInstance's kestrel partition id disagrees with the",
    "StoragePartition its SiteInfo maps to. This is the suspected root",
    "cause of the service worker partition mismatch. Do NOT silence this",
    "report: read",
};

// The banner is 67 characters long, the same as rule_length; keep the two in step. The line
// numbers are literals and do not follow the code when it moves.
constexpr ReportSpec kStampReport = {
    .log_file = "render_process_host_impl.cc",
    .log_line = 1743,
    .banner =
        "==== KESTREL PARTITION INVARIANT VIOLATED (partition id stamp) ====",
    .explanation = kStampExplanation,
    .runbook = kRunbook,
    .rule_length = 67,
    .function_name = "KestrelReportSiteInstancePartitionIdMismatch",
    .file_stem = "render_process_host_impl",
    .dump_line = 1760,
};

// The order is a contract: the report passes its values to Run() by position, so a key added or
// moved here needs the same change there.
constexpr KeySpec kStampKeys[] = {
    {"kspart-site_info", CrashKeySize::Size256},
    {"kspart-stamped_id", CrashKeySize::Size256},
    {"kspart-previous_id", CrashKeySize::Size256},
    {"kspart-partition", CrashKeySize::Size256},
    {"kspart-is_spare", CrashKeySize::Size32},
};

constexpr const char* kAssignmentExplanation[] = {
    "GetProcessHostForSiteInstance() picked a renderer outside the",
    "SiteInstance's StoragePartition. Upstream CHECKs here; Kestrel has",
    "relaxed it since 2019 and reports instead. Do NOT reinstate a fatal",
    "CHECK and do NOT silence this report: read",
};

constexpr ReportSpec kAssignmentReport = {
    .log_file = "render_process_host_impl.cc",
    .log_line = 1695,
    .banner =
        "==== KESTREL PARTITION INVARIANT VIOLATED (process assignment) ====",
    .explanation = kAssignmentExplanation,
    .runbook = kRunbook,
    .rule_length = 67,
    .function_name = "KestrelReportProcessOutsideSiteInstancePartition",
    .file_stem = "render_process_host_impl",
    .dump_line = 1716,
};

// Seven keys, matched by position with the seven values in
// KestrelReportProcessOutsideSiteInstancePartition().
constexpr KeySpec kAssignmentKeys[] = {
    {"kspart-site_info", CrashKeySize::Size256},
    {"kspart-site_instance_id", CrashKeySize::Size256},
    {"kspart-expected_partition", CrashKeySize::Size256},
    {"kspart-rph_partition", CrashKeySize::Size256},
    {"kspart-process_lock", CrashKeySize::Size256},
    {"kspart-rph_id", CrashKeySize::Size32},
    {"kspart-assignment", CrashKeySize::Size32},
};

}  // namespace

void KestrelReportSiteInstancePartitionIdMismatch(
    SiteInstanceImpl* site_instance,
    StoragePartitionImpl* partition,
    bool is_spare) {
  // Built on the first report and kept for the life of the process, so later reports use the same
  // keys.
  static const ReportKeys* const keys = new ReportKeys(kStampKeys);

  const std::string site_info = site_instance->GetSiteInfo().GetDebugString();
  const std::string& stamped_id = site_instance->GetSiteInfo().kestrel_id();
  // A copy, since the null case yields a temporary. It must be read before StampPartition() writes
  // the new stamp.
  const std::string previous_id =
      partition ? partition->stamped_kestrel_id() : std::string();
  const std::string description = DescribePartitionForReport(partition);

  kestrel_partition_report::Run(
      kStampReport, *keys,
      {site_info, stamped_id, previous_id, description, KeyBool(is_spare)},
      {
          {"site_info", site_info},
          {"stamped_id", stamped_id},
          {"previous_id", previous_id},
          {"partition", description},
          {"is_spare", is_spare ? "1" : "0"},
      });
}

void KestrelReportProcessOutsideSiteInstancePartition(
    RenderProcessHost* host,
    StoragePartition* expected,
    SiteInstanceImpl* site_instance) {
  static const ReportKeys* const keys = new ReportKeys(kAssignmentKeys);

  const std::string site_info = site_instance->GetSiteInfo().GetDebugString();
  const std::string& site_instance_id =
      site_instance->GetSiteInfo().kestrel_id();
  const std::string expected_partition = DescribePartitionForReport(expected);
  const std::string rph_partition =
      DescribePartitionForReport(host->GetStoragePartition());
  const std::string lock = ChildProcessSecurityPolicyImpl::GetInstance()
                               ->GetProcessLock(host->GetID())
                               .ToString();
  const std::string rph_id = std::to_string(host->GetID());
  // The enum's number as text, such as "3" for a new process. It is right only if the assignment
  // was stored on the site instance before this call.
  const std::string assignment =
      std::to_string(static_cast<int>(site_instance->process_assignment()));

  // The crash keys hold lock, host id and assignment separately, while the log fields join them in
  // one "process" entry such as "id=7 lock=... assignment=1".
  kestrel_partition_report::Run(
      kAssignmentReport, *keys,
      {site_info, site_instance_id, expected_partition, rph_partition, lock,
       rph_id, assignment},
      {
          {"site_info", site_info},
          {"site_instance_id", site_instance_id},
          {"expected_partition", expected_partition},
          {"rph_partition", rph_partition},
          {"process",
           "id=" + rph_id + " lock=" + lock + " assignment=" + assignment},
      });
}

}  // namespace content
