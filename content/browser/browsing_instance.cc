/*
 * Finds or makes the site instance for a URL among related windows. A request by URL turns the
 * UrlInfo into a SiteInfo, looks that up among the registered instances, tries the shared default
 * instance if allowed, and creates a new instance only if both fail. Creation alone does not make
 * an instance findable: giving it a site does, since that is when it registers. The maps hold
 * plain pointers, so a registered instance has to unregister before it is gone.
 */
#include "content/browser/browsing_instance.h"

#include "base/check.h"
#include "base/feature_list.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/url_info.h"
#include "content/common/features.h"

namespace content {

BrowsingInstance::BrowsingInstance(
    BrowserContext* browser_context,
    const WebExposedIsolationInfo& web_exposed_isolation_info,
    bool is_guest,
    bool is_fenced,
    bool is_fixed_storage_partition,
    const std::string& kestrel_id)
    : browser_context_(browser_context),
      isolation_context_(BrowsingInstanceId::Next(),
                         browser_context,
                         is_guest,
                         is_fenced,
                         kestrel_id,
                         OriginAgentClusterIsolationState::CreateNonIsolated()),
      web_exposed_isolation_info_(web_exposed_isolation_info),
      is_fixed_storage_partition_(is_fixed_storage_partition) {
  DCHECK(browser_context_);
}

// The maps do not own their entries, so one left here would belong to an instance that did not
// unregister.
BrowsingInstance::~BrowsingInstance() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DCHECK(site_instance_map_.empty());
  DCHECK(default_site_instances_.empty());
}

// Fills what the UrlInfo leaves open from this browsing instance, so that a partition fixed by the
// first site also applies to later URLs. Values the caller gave are kept.
SiteInfo BrowsingInstance::ComputeSiteInfoForUrl(
    const UrlInfo& url_info,
    const std::string& kestrel_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // A CHECK holds in release builds too: a URL with an incompatible isolation state must not get a
  // SiteInfo here.
  CHECK(WebExposedIsolationInfo::AreCompatible(
      url_info.web_exposed_isolation_info, web_exposed_isolation_info_));
  if (url_info.storage_partition_config.has_value() &&
      url_info.web_exposed_isolation_info.has_value()) {
    // Nothing to fill in.
    return SiteInfo::Create(isolation_context_, url_info, kestrel_id);
  }
  UrlInfo url_info_with_partition = url_info;
  if (!url_info_with_partition.storage_partition_config.has_value()) {
    // This may still be empty, before the first site registers or without a fixed partition;
    // SiteInfo::Create then gets no configuration.
    url_info_with_partition.storage_partition_config =
        storage_partition_config_;
  }
  if (!url_info_with_partition.web_exposed_isolation_info.has_value()) {
    url_info_with_partition.web_exposed_isolation_info =
        web_exposed_isolation_info_;
  }
  return SiteInfo::Create(isolation_context_, url_info_with_partition,
                          kestrel_id);
}

scoped_refptr<SiteInstanceImpl> BrowsingInstance::GetSiteInstanceForSiteInfo(
    const UrlInfo& url_info,
    const SiteInfo& site_info,
    bool allow_default_instance) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // An exact match wins over sharing, so a site with an instance of its own keeps it even when the
  // default is allowed.
  auto it = site_instance_map_.find(site_info);
  if (it != site_instance_map_.end()) {
    return scoped_refptr<SiteInstanceImpl>(it->second);
  }

  if (allow_default_instance &&
      !base::FeatureList::IsEnabled(features::kDefaultSiteInstanceGroups) &&
      SiteInstanceImpl::CanBePlacedInDefaultSiteInstanceOrGroup(
          isolation_context_, url_info.url, site_info)) {
    // Sites share a default instance only within a shard: infos with shards 0 and 1 lead to two
    // instances.
    const uint32_t shard = site_info.shard();
    scoped_refptr<SiteInstanceImpl> site_instance(
        GetDefaultSiteInstance(shard));
    if (!site_instance) {
      // Made with the asking id, then turned into the default instance,
      // whose SiteInfo has the empty id and the asking configuration.
      site_instance = base::WrapRefCounted(
          new SiteInstanceImpl(this, site_info.kestrel_id()));
      site_instance->SetSiteInfoToDefault(site_info.storage_partition_config(),
                                          shard);
      // Setting the default SiteInfo has to register the instance; otherwise the next lookup would
      // make a second one for this shard.
      DCHECK(GetDefaultSiteInstance(shard) == site_instance.get());
    }
    site_instance->AddSiteInfoToDefault(site_info);
    return site_instance;
  }
  return nullptr;
}

scoped_refptr<SiteInstanceImpl> BrowsingInstance::GetSiteInstanceForUrlInfo(
    const UrlInfo& url_info,
    const std::string& kestrel_id,
    SiteInstanceGroup* group,
    bool allow_default_instance) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const SiteInfo site_info = ComputeSiteInfoForUrl(url_info, kestrel_id);
  scoped_refptr<SiteInstanceImpl> site_instance =
      GetSiteInstanceForSiteInfo(url_info, site_info, allow_default_instance);
  if (site_instance) {
    return site_instance;
  }

  auto instance = base::WrapRefCounted(new SiteInstanceImpl(this, kestrel_id));
  // The group applies only to an instance made here; one found above is returned with the group it
  // has.
  if (group) {
    instance->set_group(group);
  }
  // The site stays unassigned for URLs that may load in any site (the
  // blank page), except in guests.
  if (SiteInstanceImpl::ShouldAssignSiteForUrlInfo(url_info) ||
      isolation_context_.is_guest()) {
    // Both branches are expected to give the same SiteInfo: the first reuses the one computed for
    // the lookup, the second derives it again from the URL.
    if (base::FeatureList::IsEnabled(features::kPrecomputeSiteInfo)) {
      instance->SetSiteInfoInternal(site_info);
    } else {
      instance->SetSite(url_info, kestrel_id);
    }
  }
  // An instance without a site is not registered, so later lookups do not find it.
  return instance;
}

SiteInfo BrowsingInstance::GetSiteInfoForUrlInfo(const UrlInfo& url_info,
                                                 const std::string& kestrel_id,
                                                 bool allow_default_instance) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  SiteInfo site_info = ComputeSiteInfoForUrl(url_info, kestrel_id);
  // With the default allowed this lookup can create the default instance, which lives only as long
  // as this reference if nobody else holds it.
  scoped_refptr<SiteInstanceImpl> site_instance =
      GetSiteInstanceForSiteInfo(url_info, site_info, allow_default_instance);
  if (site_instance) {
    // Returned by value, so the copy is made before the reference is released.
    return site_instance->GetSiteInfo();
  }
  return site_info;
}

scoped_refptr<SiteInstanceImpl>
BrowsingInstance::GetOrCreateSiteInstanceForSiteInfo(
    const SiteInfo& site_info) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = site_instance_map_.find(site_info);
  if (it != site_instance_map_.end()) {
    return scoped_refptr<SiteInstanceImpl>(it->second);
  }
  auto instance =
      base::WrapRefCounted(new SiteInstanceImpl(this, site_info.kestrel_id()));
  // Takes the SiteInfo as it is, without computing it again, and so registers under the key just
  // looked up.
  instance->SetSiteInfoInternal(site_info);
  return instance;
}

scoped_refptr<SiteInstanceImpl> BrowsingInstance::GetGroupRelatedSiteInstance(
    const UrlInfo& url_info,
    const std::string& kestrel_id,
    SiteInstanceGroup* group) {
  DCHECK(group);
  return GetSiteInstanceForUrlInfo(url_info, kestrel_id, group,
                                   /*allow_default_instance=*/false);
}

SiteInstanceImpl* BrowsingInstance::GetDefaultSiteInstance(
    uint32_t shard) const {
  auto it = default_site_instances_.find(shard);
  return it == default_site_instances_.end() ? nullptr : it->second;
}

void BrowsingInstance::RegisterSiteInstance(SiteInstanceImpl* site_instance) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DCHECK(site_instance->HasSite());
  const SiteInfo& site_info = site_instance->GetSiteInfo();
  // Comes before the split below, so a default instance can fix the partition too. Later URLs get
  // it through ComputeSiteInfoForUrl.
  if (is_fixed_storage_partition_ && !storage_partition_config_.has_value()) {
    storage_partition_config_ = site_info.storage_partition_config();
  }
  if (site_instance->IsDefaultSiteInstance()) {
    DCHECK(!GetDefaultSiteInstance(site_info.shard()));
    default_site_instances_[site_info.shard()] = site_instance;
    return;
  }
  // The first instance of a site stays the one the lookups find.
  site_instance_map_.emplace(site_info, site_instance);
}

void BrowsingInstance::UnregisterSiteInstance(SiteInstanceImpl* site_instance) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const SiteInfo& site_info = site_instance->GetSiteInfo();
  if (site_instance->IsDefaultSiteInstance()) {
    auto it = default_site_instances_.find(site_info.shard());
    if (it != default_site_instances_.end() && it->second == site_instance) {
      default_site_instances_.erase(it);
    }
    return;
  }
  auto it = site_instance_map_.find(site_info);
  // Two instances A and B may have the same SiteInfo, with only A in the map. When B goes, the
  // entry points to A, so it stays.
  if (it != site_instance_map_.end() && it->second == site_instance) {
    site_instance_map_.erase(it);
  }
}

}  // namespace content
