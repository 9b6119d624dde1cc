/*
 * Binds a site instance to its browsing instance, its SiteInfo and its renderer process. An
 * instance starts without a site, holding only what follows from its context and id, and is given
 * a site once, through SetSiteInfoInternal(), which also registers it with the browsing instance.
 * The process is chosen on first use. Site and process may arrive in either order, and whichever
 * comes second leads to LockProcessIfNeeded() taking effect. Questions about a URL are answered by
 * computing the SiteInfo it would get with this instance's id and comparing the two. The
 * destructor undoes the registration and the process's keep-alive count.
 */
#include "content/browser/site_instance_impl.h"

#include "base/check.h"
#include "base/feature_list.h"
#include "base/trace_event/trace_event.h"
#include "content/browser/child_process_security_policy_impl.h"
#include "content/browser/isolation_context.h"
#include "content/browser/process_lock.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/site_url_computation.h"
#include "content/browser/url_info.h"
#include "content/common/features.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/storage_partition.h"
#include "url/url_constants.h"

namespace content {

// static
scoped_refptr<SiteInstanceImpl> SiteInstanceImpl::Create(
    BrowserContext* browser_context,
    const std::string& kestrel_id) {
  DCHECK(browser_context);
  // The same id goes to the browsing instance and to the site instance. The local reference ends
  // with this method; after that the browsing instance lives through the reference held by the
  // site instance.
  auto browsing_instance = base::WrapRefCounted(new BrowsingInstance(
      browser_context, WebExposedIsolationInfo::CreateNonIsolated(),
      /*is_guest=*/false, /*is_fenced=*/false,
      /*is_fixed_storage_partition=*/false, kestrel_id));
  return base::WrapRefCounted(
      new SiteInstanceImpl(browsing_instance.get(), kestrel_id));
}

// static
scoped_refptr<SiteInstanceImpl> SiteInstanceImpl::CreateForOpener(
    BrowserContext* browser_context,
    const std::string& kestrel_id) {
  // Unlike the DCHECK in Create(), this check is also active in builds without debug checks, so a
  // null context stops here.
  CHECK(browser_context);
  return Create(browser_context, kestrel_id);
}

// static
scoped_refptr<SiteInstanceImpl> SiteInstanceImpl::CreateForUrl(
    BrowserContext* browser_context,
    const GURL& url,
    const std::string& kestrel_id) {
  // Wraps the bare URL and leaves all flags off, so the new browsing instance is neither guest nor
  // fenced and has no fixed partition.
  return CreateForUrlInfo(browser_context, UrlInfo(url), /*is_guest=*/false,
                          /*is_fenced=*/false,
                          /*is_fixed_storage_partition=*/false, kestrel_id);
}

// static
scoped_refptr<SiteInstanceImpl> SiteInstanceImpl::CreateForUrlInfo(
    BrowserContext* browser_context,
    const UrlInfo& url_info,
    bool is_guest,
    bool is_fenced,
    bool is_fixed_storage_partition,
    const std::string& kestrel_id) {
  TRACE_EVENT("navigation", "SiteInstanceImpl::CreateForUrlInfo", "url_info",
              url_info);
  DCHECK(browser_context);
  // Isolation belongs to the browsing instance and is settled here: a URL info that does not state
  // any makes the whole browsing instance non-isolated.
  auto browsing_instance = base::WrapRefCounted(new BrowsingInstance(
      browser_context,
      url_info.web_exposed_isolation_info.value_or(
          WebExposedIsolationInfo::CreateNonIsolated()),
      is_guest, is_fenced, is_fixed_storage_partition, kestrel_id));
  // The default instance is allowed, so the result may stand for the default site rather than for
  // the URL's own one. Callers cannot assume that its site URL is that of url_info.
  return browsing_instance->GetSiteInstanceForUrlInfo(
      url_info, kestrel_id, /*group=*/nullptr,
      /*allow_default_instance=*/true);
}

// static
scoped_refptr<SiteInstanceImpl> SiteInstanceImpl::CreateForServiceWorker(
    BrowserContext* browser_context,
    const UrlInfo& url_info,
    const std::string& kestrel_id,
    bool can_reuse_process,
    bool is_guest,
    bool is_fenced) {
  DCHECK(browser_context);
  // The partition is fixed whatever the caller passes, unlike in CreateForUrlInfo(), where it is a
  // parameter.
  auto browsing_instance = base::WrapRefCounted(new BrowsingInstance(
      browser_context,
      url_info.web_exposed_isolation_info.value_or(
          WebExposedIsolationInfo::CreateNonIsolated()),
      is_guest, is_fenced, /*is_fixed_storage_partition=*/true, kestrel_id));
  // The default instance is ruled out, so the worker's instance carries the worker's own site. The
  // browsing instance is new, so the flags set below do not change an instance that an earlier
  // caller obtained.
  scoped_refptr<SiteInstanceImpl> site_instance =
      browsing_instance->GetSiteInstanceForUrlInfo(
          url_info, kestrel_id, /*group=*/nullptr,
          /*allow_default_instance=*/false);
  site_instance->is_for_service_worker_ = true;
  site_instance->can_reuse_process_ = can_reuse_process;
  // Without permission to reuse, the policy stays at DEFAULT from the member's initializer.
  if (can_reuse_process) {
    site_instance->process_reuse_policy_ =
        ProcessReusePolicy::REUSE_PENDING_OR_COMMITTED_SITE_WORKER;
  }
  return site_instance;
}

// static
scoped_refptr<SiteInstanceImpl> SiteInstanceImpl::CreateForGuest(
    BrowserContext* browser_context,
    const StoragePartitionConfig& partition_config) {
  DCHECK(browser_context);
  // A guest needs a partition of its own, so the default configuration is rejected.
  DCHECK(!partition_config.is_default());
  // Computed before the browsing instance because its isolation is what the browsing instance is
  // created with.
  const SiteInfo guest_site_info =
      SiteInfo::CreateForGuest(browser_context, partition_config);
  auto browsing_instance = base::WrapRefCounted(new BrowsingInstance(
      browser_context, guest_site_info.web_exposed_isolation_info(),
      /*is_guest=*/true, /*is_fenced=*/false,
      /*is_fixed_storage_partition=*/true, /*kestrel_id=*/std::string()));
  auto site_instance = base::WrapRefCounted(
      new SiteInstanceImpl(browsing_instance.get(), std::string()));
  // The guest's SiteInfo is set directly, not derived from a URL, so the instance already has its
  // site when it is returned.
  site_instance->SetSiteInfoInternal(guest_site_info);
  return site_instance;
}

// static
bool SiteInstanceImpl::CanBePlacedInDefaultSiteInstanceOrGroup(
    const IsolationContext& isolation_context,
    const GURL& url,
    const SiteInfo& site_info) {
  // Without a valid URL and a site URL there is nothing to share, so both are required before the
  // isolation rules are consulted.
  if (!url.is_valid() || site_info.site_url().is_empty()) {
    return false;
  }
  // Either source is enough to keep guests out, whether the browsing instance or the site info
  // says so.
  if (isolation_context.is_guest() || site_info.is_guest()) {
    return false;
  }
  return !site_info.RequiresDedicatedProcess(isolation_context);
}

// static
bool SiteInstanceImpl::ShouldAssignSiteForUrlInfo(const UrlInfo& url_info) {
  // The test is on the scheme alone: about:blank and about:srcdoc both give false, an https URL
  // gives true.
  return !url_info.url.SchemeIs(url::kAboutScheme);
}

// Even without a site, site_info_ holds the id and a partition configuration, so the getters for
// those work at once. The instance is not registered here; that waits until it has a site.
SiteInstanceImpl::SiteInstanceImpl(BrowsingInstance* browsing_instance,
                                   const std::string& kestrel_id)
    : id_(SiteInstanceId::Next()),
      browsing_instance_(browsing_instance),
      site_info_(
          SiteInfo::CreateForContext(browsing_instance->GetBrowserContext(),
                                     kestrel_id)),
      process_assignment_(SiteInstanceProcessAssignment::UNKNOWN) {}

SiteInstanceImpl::~SiteInstanceImpl() {
  // Registration happens together with the site, so an instance that never got one has nothing to
  // undo. This runs in the destructor's body, while browsing_instance_ still holds its reference.
  if (has_site_) {
    browsing_instance_->UnregisterSiteInstance(this);
  }
  if (process_) {
    // May delete the process.
    process_->DecrementKeepAliveRefCount();
  }
}

SiteInstanceId SiteInstanceImpl::GetId() {
  return id_;
}

BrowserContext* SiteInstanceImpl::GetBrowserContext() {
  return browsing_instance_->GetBrowserContext();
}

const GURL& SiteInstanceImpl::GetSiteURL() {
  // Empty until a site is set.
  return site_info_.site_url();
}

bool SiteInstanceImpl::IsSameSiteWithURL(const GURL& url) {
  return IsSameSiteWithUrlInfo(UrlInfo(url));
}

bool SiteInstanceImpl::IsSameSiteWithUrlInfo(const UrlInfo& url_info) {
  if (is_default_) {
    // Same site when the URL's site may live in the default instance. The
    // instance's own (empty) id goes into the SiteInfo; the rule does not
    // depend on it, so sites of every id placed here stay same-site.
    const SiteInfo site_info = SiteInfo::Create(GetIsolationContext(), url_info,
                                                site_info_.kestrel_id());
    return CanBePlacedInDefaultSiteInstanceOrGroup(GetIsolationContext(),
                                                   url_info.url, site_info);
  }
  // Only site URLs are compared. The id, the partition and the guest or fenced flags play no part,
  // so a true result is weaker than IsSuitableForUrlInfo().
  return ComputeSiteUrl(url_info.url) == site_info_.site_url();
}

RenderProcessHost* SiteInstanceImpl::GetOrCreateProcess() {
  // The choice is made once; later calls return the same process without looking at the reuse
  // policy again.
  if (process_) {
    return process_;
  }
  process_ = RenderProcessHostImpl::GetProcessHostForSiteInstance(this);
  // Balanced by the decrement in the destructor. The count is taken before Init(), so the process
  // is held from the moment it is chosen.
  process_->IncrementKeepAliveRefCount();
  // A process can be registered for a site only when the site is known, so an instance still
  // without one skips this step.
  if (process_reuse_policy_ == ProcessReusePolicy::PROCESS_PER_SITE &&
      has_site_) {
    RenderProcessHostImpl::RegisterSoleProcessHostForSite(process_, this);
  }
  // A reused process may already be running, so only one that is not alive gets started.
  if (!process_->IsInitializedAndNotDead()) {
    process_->Init();
  }
  // Does nothing while there is no site. In that case SetSiteInfoInternal() applies the lock
  // later.
  LockProcessIfNeeded();
  return process_;
}

// Ensures that the process's lock agrees with the site. A site that needs a dedicated process gets
// a lock to that site; any other gets a lock that admits any site of the partition. An existing
// lock is only checked here, not replaced.
void SiteInstanceImpl::LockProcessIfNeeded() {
  DCHECK(process_);
  if (!has_site_) {
    return;
  }
  auto* policy = ChildProcessSecurityPolicyImpl::GetInstance();
  const ProcessLock process_lock = policy->GetProcessLock(process_->GetID());
  if (site_info_.RequiresDedicatedProcess(GetIsolationContext())) {
    const ProcessLock lock_to_set = ProcessLock::FromSiteInfo(site_info_);
    // An invalid lock means that none has been set yet. The policy is also told whether the
    // process has already been used.
    if (process_lock.is_invalid()) {
      policy->LockProcess(GetIsolationContext(), process_->GetID(),
                          !process_->IsUnused(), lock_to_set);
    } else {
      // Process selection only hands out processes whose lock fits.
      CHECK(process_lock == lock_to_set)
          << "process lock " << process_lock << " does not fit " << lock_to_set;
    }
    return;
  }
  if (process_lock.is_invalid()) {
    // The partition the process already runs in takes precedence; the site's own configuration
    // serves only while the process has none.
    StoragePartition* partition = process_->GetStoragePartition();
    const StoragePartitionConfig config =
        partition ? partition->GetConfig()
                  : site_info_.storage_partition_config();
    // The lock admits many sites but still carries isolation, id and the guest and fenced flags.
    policy->LockProcess(
        GetIsolationContext(), process_->GetID(), !process_->IsUnused(),
        ProcessLock::CreateAllowAnySite(
            config, browsing_instance_->web_exposed_isolation_info(),
            site_info_.kestrel_id(), site_info_.is_guest(),
            site_info_.is_fenced()));
  } else {
    // A lock that admits any site may stay as it is: the second shared site to enter a process
    // finds the lock of the first and has nothing to set. A lock to one site would mean that the
    // wrong process was chosen.
    CHECK(!process_lock.is_locked_to_site())
        << "a site that shares processes in " << process_lock;
  }
}

bool SiteInstanceImpl::IsSuitableForUrlInfo(const UrlInfo& url_info) {
  // URLs that load in any site (the blank page) fit every instance.
  if (!ShouldAssignSiteForUrlInfo(url_info)) {
    return true;
  }
  // Derived as a related URL, so a URL that belongs in the default instance is compared through
  // the default SiteInfo.
  const SiteInfo site_info = DeriveSiteInfo(url_info, /*is_related=*/true);
  if (!has_site_) {
    // An instance without a site takes what it is given, as long as its
    // process can.
    return !process_ || RenderProcessHostImpl::IsSuitableHost(
                            process_, GetIsolationContext(), site_info);
  }
  // Looser than the exact match in DoesSiteInfoForUrlMatch(); error pages that differ only in
  // their ids, for instance, count as the same principal.
  return site_info_.IsSamePrincipalWith(site_info);
}

SiteInfo SiteInstanceImpl::DeriveSiteInfo(const UrlInfo& url_info,
                                          bool is_related) {
  // The related path may return the default SiteInfo. The path below computes the URL's own
  // SiteInfo and does not map it to the default one.
  if (is_related) {
    return browsing_instance_->GetSiteInfoForUrlInfo(
        url_info, site_info_.kestrel_id(), /*allow_default_instance=*/true);
  }
  // A copy, as the caller's info is const. Isolation already present in it is overwritten, so the
  // result keeps the isolation of this instance.
  UrlInfo url_info_with_isolation = url_info;
  url_info_with_isolation.web_exposed_isolation_info =
      GetWebExposedIsolationInfo();
  return SiteInfo::Create(GetIsolationContext(), url_info_with_isolation,
                          site_info_.kestrel_id());
}

bool SiteInstanceImpl::DoesSiteInfoForUrlMatch(const UrlInfo& url_info) {
  SiteInfo site_info = SiteInfo::Create(GetIsolationContext(), url_info,
                                        site_info_.kestrel_id());
  // With the feature off, the default instance holds the default SiteInfo and not those of its
  // sites, so an eligible site has to be turned into that form before comparing. With the feature
  // on, sites keep their own SiteInfo and are compared directly.
  if (!base::FeatureList::IsEnabled(features::kDefaultSiteInstanceGroups) &&
      CanBePlacedInDefaultSiteInstanceOrGroup(GetIsolationContext(),
                                              url_info.url, site_info)) {
    // Partition and shard come from the URL's info, so a URL in another partition or shard can
    // still fail the match.
    site_info = SiteInfo::CreateForDefaultSiteInstance(
        GetIsolationContext(), site_info.storage_partition_config(),
        GetWebExposedIsolationInfo(), site_info.shard());
  }
  return site_info_.IsExactMatch(site_info);
}

void SiteInstanceImpl::ConvertToDefaultOrSetSite(const UrlInfo& url_info) {
  DCHECK(!has_site_);
  // A copy, because site_info_, which holds the id, is replaced when the site is set.
  const std::string kestrel_id = site_info_.kestrel_id();
  if (!base::FeatureList::IsEnabled(features::kDefaultSiteInstanceGroups)) {
    const SiteInfo site_info =
        SiteInfo::Create(GetIsolationContext(), url_info, kestrel_id);
    // There is one default instance for each shard. If the first eligible site, say a.test, made
    // its instance the default, a second instance given b.test in the same shard falls through to
    // SetSite() and keeps b.test as its own site.
    if (CanBePlacedInDefaultSiteInstanceOrGroup(GetIsolationContext(),
                                                url_info.url, site_info) &&
        !browsing_instance_->GetDefaultSiteInstance(site_info.shard())) {
      // Has to come before AddSiteInfoToDefault(), which requires is_default_. The default
      // SiteInfo does not name the site, so the set filled there is what remembers it.
      SetSiteInfoToDefault(site_info.storage_partition_config(),
                           site_info.shard());
      AddSiteInfoToDefault(site_info);
      return;
    }
  }
  SetSite(url_info, kestrel_id);
}

scoped_refptr<SiteInstanceImpl> SiteInstanceImpl::GetRelatedSiteInstance(
    const GURL& url) {
  // The instance's own id is passed on. From a default instance that is the empty id, whichever
  // ids its sites were computed with.
  return browsing_instance_->GetSiteInstanceForUrlInfo(
      UrlInfo(url), site_info_.kestrel_id(), /*group=*/nullptr,
      /*allow_default_instance=*/true);
}

scoped_refptr<SiteInstanceImpl> SiteInstanceImpl::GetGroupRelatedSiteInstance(
    const UrlInfo& url_info) {
  // The group is null until the browsing instance assigns one.
  DCHECK(group_);
  return browsing_instance_->GetGroupRelatedSiteInstance(
      url_info, site_info_.kestrel_id(), group_);
}

scoped_refptr<SiteInstanceImpl>
SiteInstanceImpl::GetCompatibleSandboxedSiteInstance(const UrlInfo& url_info) {
  DCHECK(!is_default_);
  UrlInfo sandboxed_url_info = url_info;
  sandboxed_url_info.is_sandboxed = true;
  // Values given by the caller win, and only gaps are filled from this instance. The configuration
  // matters most: the id passed to Create below is empty, and for an ordinary web page an empty id
  // keeps a given configuration but without one leads to the default or to the embedder's answer.
  if (!sandboxed_url_info.storage_partition_config.has_value()) {
    sandboxed_url_info.storage_partition_config =
        site_info_.storage_partition_config();
  }
  if (!sandboxed_url_info.web_exposed_isolation_info.has_value()) {
    sandboxed_url_info.web_exposed_isolation_info =
        GetWebExposedIsolationInfo();
  }
  // Sandboxed frames keep their partition through the configuration, not
  // the id.
  const SiteInfo sandboxed_site_info =
      SiteInfo::Create(GetIsolationContext(), sandboxed_url_info,
                       /*kestrel_id=*/std::string());
  // Looked up by SiteInfo, so sandboxed frames with the same one can share an instance.
  return browsing_instance_->GetOrCreateSiteInstanceForSiteInfo(
      sandboxed_site_info);
}

const std::string& SiteInstanceImpl::GetKestrelId() {
  // A reference into site_info_: it must not outlive the instance, and its content can change when
  // the site is set.
  return site_info_.kestrel_id();
}

bool SiteInstanceImpl::HasNoKestrelId() {
  return site_info_.kestrel_id().empty();
}

bool SiteInstanceImpl::IsGuest() {
  return site_info_.is_guest();
}

StoragePartitionConfig SiteInstanceImpl::GetStoragePartitionConfig() {
  return site_info_.storage_partition_config();
}

void SiteInstanceImpl::SetSite(const UrlInfo& url_info,
                               const std::string& kestrel_id) {
  TRACE_EVENT("navigation", "SiteInstanceImpl::SetSite", "site id", id_,
              "url_info", url_info);
  DCHECK(!has_site_);
  // The default instance is not allowed, so the site is the URL's own. The whole SiteInfo is
  // replaced, including the id from construction, which gives way to the one computed here; for an
  // extension page that may be the embedder's id.
  SetSiteInfoInternal(browsing_instance_->GetSiteInfoForUrlInfo(
      url_info, kestrel_id, /*allow_default_instance=*/false));
}

void SiteInstanceImpl::SetSiteInfoToDefault(
    const StoragePartitionConfig& storage_partition_config,
    uint32_t shard) {
  DCHECK(!has_site_);
  // Set before SetSiteInfoInternal(), which registers the instance, so that it is registered as a
  // default one.
  is_default_ = true;
  SetSiteInfoInternal(SiteInfo::CreateForDefaultSiteInstance(
      GetIsolationContext(), storage_partition_config,
      browsing_instance_->web_exposed_isolation_info(), shard));
}

bool SiteInstanceImpl::IsSiteInDefaultSiteInstance(
    const SiteInfo& site_info) const {
  // Sites are matched by the set's SiteInfoLess order and not by an exact match. An instance that
  // is not the default has an empty set and answers false.
  return default_site_infos_.count(site_info) > 0;
}

const IsolationContext& SiteInstanceImpl::GetIsolationContext() const {
  // Owned by the browsing instance, so its site instances share one context.
  return browsing_instance_->isolation_context();
}

// The single step behind every way of setting a site in this code. The info and the flag are
// written first, because registration must see a complete instance and LockProcessIfNeeded()
// returns early while has_site_ is false.
void SiteInstanceImpl::SetSiteInfoInternal(const SiteInfo& site_info) {
  DCHECK(!has_site_);
  site_info_ = site_info;
  has_site_ = true;
  browsing_instance_->RegisterSiteInstance(this);
  // A process chosen before the site was known is still without this site's lock, so it is locked
  // or checked now.
  if (process_) {
    LockProcessIfNeeded();
  }
}

void SiteInstanceImpl::AddSiteInfoToDefault(const SiteInfo& site_info) {
  DCHECK(is_default_);
  // The container is a set, so adding a site that is already there changes nothing.
  default_site_infos_.insert(site_info);
}

}  // namespace content
