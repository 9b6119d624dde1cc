/*
 * Works out which storage partition of a browser context a download uses. Two methods turn a site
 * URL into a partition configuration through SiteInfo, and one turns a configuration, or the lack
 * of one, into the partition itself.
 */
#include "content/browser/download/download_manager_impl.h"

#include "base/check.h"
#include "content/browser/site_info.h"
#include "content/public/browser/browser_context.h"

namespace content {

DownloadManagerImpl::DownloadManagerImpl(BrowserContext* browser_context)
    : browser_context_(browser_context) {
  // The context is not owned and is used later without a null check.
  DCHECK(browser_context_);
}

DownloadManagerImpl::~DownloadManagerImpl() = default;

StoragePartitionConfig DownloadManagerImpl::GetStoragePartitionConfigForSiteUrl(
    const GURL& site_url,
    const std::string& kestrel_id) {
  return SiteInfo::GetStoragePartitionConfigForUrl(browser_context_, site_url,
                                                   kestrel_id);
}

StoragePartition* DownloadManagerImpl::GetStoragePartitionForDownload(
    const std::optional<StoragePartitionConfig>& config) {
  // The default configuration is built even when `config` is set, since value_or() evaluates its
  // argument first.
  return browser_context_->GetStoragePartition(
      config.value_or(
          StoragePartitionConfig::CreateDefault(browser_context_, "")),
      /*can_create=*/true);
}

StoragePartitionConfig
DownloadManagerImpl::GetStoragePartitionConfigForInterruptedDownload(
    const GURL& site_url) {
  return SiteInfo::GetStoragePartitionConfigForUrl(browser_context_, site_url,
                                                   "");
}

}  // namespace content
