#include "content/browser/site_instance_impl.h"

#include "base/check.h"
#include "base/trace_event/trace_event.h"
#include "content/browser/isolation_context.h"
#include "content/browser/site_url_computation.h"
#include "content/browser/url_info.h"
#include "content/public/browser/browser_context.h"
#include "url/url_constants.h"

namespace content {

// static
scoped_refptr<SiteInstanceImpl> SiteInstanceImpl::Create(
    BrowserContext* browser_context,
    const std::string& kestrel_id) {
  DCHECK(browser_context);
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
  CHECK(browser_context);
  return Create(browser_context, kestrel_id);
}

// static
scoped_refptr<SiteInstanceImpl> SiteInstanceImpl::CreateForUrl(
    BrowserContext* browser_context,
    const GURL& url,
    const std::string& kestrel_id) {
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
  auto browsing_instance = base::WrapRefCounted(new BrowsingInstance(
      browser_context,
      url_info.web_exposed_isolation_info.value_or(
          WebExposedIsolationInfo::CreateNonIsolated()),
      is_guest, is_fenced, is_fixed_storage_partition, kestrel_id));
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
  auto browsing_instance = base::WrapRefCounted(new BrowsingInstance(
      browser_context,
      url_info.web_exposed_isolation_info.value_or(
          WebExposedIsolationInfo::CreateNonIsolated()),
      is_guest, is_fenced, /*is_fixed_storage_partition=*/true, kestrel_id));
  scoped_refptr<SiteInstanceImpl> site_instance =
      browsing_instance->GetSiteInstanceForUrlInfo(
          url_info, kestrel_id, /*group=*/nullptr,
          /*allow_default_instance=*/false);
  site_instance->is_for_service_worker_ = true;
  site_instance->can_reuse_process_ = can_reuse_process;
  return site_instance;
}

// static
scoped_refptr<SiteInstanceImpl> SiteInstanceImpl::CreateForGuest(
    BrowserContext* browser_context,
    const StoragePartitionConfig& partition_config) {
  DCHECK(browser_context);
  DCHECK(!partition_config.is_default());
  const SiteInfo guest_site_info =
      SiteInfo::CreateForGuest(browser_context, partition_config);
  auto browsing_instance = base::WrapRefCounted(new BrowsingInstance(
      browser_context, guest_site_info.web_exposed_isolation_info(),
      /*is_guest=*/true, /*is_fenced=*/false,
      /*is_fixed_storage_partition=*/true, /*kestrel_id=*/std::string()));
  auto site_instance = base::WrapRefCounted(
      new SiteInstanceImpl(browsing_instance.get(), std::string()));
  site_instance->SetSiteInfoInternal(guest_site_info);
  return site_instance;
}

// static
bool SiteInstanceImpl::CanBePlacedInDefaultSiteInstanceOrGroup(
    const IsolationContext& isolation_context,
    const GURL& url,
    const SiteInfo& site_info) {
  if (!url.is_valid() || site_info.site_url().is_empty()) {
    return false;
  }
  if (isolation_context.is_guest() || site_info.is_guest()) {
    return false;
  }
  return !site_info.RequiresDedicatedProcess(isolation_context);
}

// static
bool SiteInstanceImpl::ShouldAssignSiteForUrlInfo(const UrlInfo& url_info) {
  return !url_info.url.SchemeIs(url::kAboutScheme);
}

SiteInstanceImpl::SiteInstanceImpl(BrowsingInstance* browsing_instance,
                                   const std::string& kestrel_id)
    : id_(SiteInstanceId::Next()),
      browsing_instance_(browsing_instance),
      site_info_(
          SiteInfo::CreateForContext(browsing_instance->GetBrowserContext(),
                                     kestrel_id)) {}

SiteInstanceImpl::~SiteInstanceImpl() {
  if (has_site_) {
    browsing_instance_->UnregisterSiteInstance(this);
  }
}

SiteInstanceId SiteInstanceImpl::GetId() {
  return id_;
}

BrowserContext* SiteInstanceImpl::GetBrowserContext() {
  return browsing_instance_->GetBrowserContext();
}

const GURL& SiteInstanceImpl::GetSiteURL() {
  return site_info_.site_url();
}

bool SiteInstanceImpl::IsSameSiteWithURL(const GURL& url) {
  if (is_default_) {
    return IsSiteInDefaultSiteInstance(SiteInfo::Create(
        GetIsolationContext(), UrlInfo(url), site_info_.kestrel_id()));
  }
  return ComputeSiteUrl(url) == site_info_.site_url();
}

const std::string& SiteInstanceImpl::GetKestrelId() {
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
  SetSiteInfoInternal(browsing_instance_->GetSiteInfoForUrlInfo(
      url_info, kestrel_id, /*allow_default_instance=*/false));
}

void SiteInstanceImpl::SetSiteInfoToDefault(
    const StoragePartitionConfig& storage_partition_config,
    uint32_t shard) {
  DCHECK(!has_site_);
  is_default_ = true;
  SetSiteInfoInternal(SiteInfo::CreateForDefaultSiteInstance(
      GetIsolationContext(), storage_partition_config,
      browsing_instance_->web_exposed_isolation_info(), shard));
}

bool SiteInstanceImpl::IsSiteInDefaultSiteInstance(
    const SiteInfo& site_info) const {
  return default_site_infos_.count(site_info) > 0;
}

const IsolationContext& SiteInstanceImpl::GetIsolationContext() const {
  return browsing_instance_->isolation_context();
}

void SiteInstanceImpl::SetSiteInfoInternal(const SiteInfo& site_info) {
  DCHECK(!has_site_);
  site_info_ = site_info;
  has_site_ = true;
  browsing_instance_->RegisterSiteInstance(this);
}

void SiteInstanceImpl::AddSiteInfoToDefault(const SiteInfo& site_info) {
  DCHECK(is_default_);
  default_site_infos_.insert(site_info);
}

}  // namespace content
