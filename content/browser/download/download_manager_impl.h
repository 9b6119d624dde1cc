#ifndef CONTENT_BROWSER_DOWNLOAD_DOWNLOAD_MANAGER_IMPL_H_
#define CONTENT_BROWSER_DOWNLOAD_DOWNLOAD_MANAGER_IMPL_H_

#include <optional>
#include <string>

#include "content/public/browser/storage_partition_config.h"
#include "url/gurl.h"

namespace content {

class BrowserContext;
class StoragePartition;

// The downloads of one browser context; here only the choice of the
// partition a download runs in.
class DownloadManagerImpl {
 public:
  explicit DownloadManagerImpl(BrowserContext* browser_context);
  DownloadManagerImpl(const DownloadManagerImpl&) = delete;
  DownloadManagerImpl& operator=(const DownloadManagerImpl&) = delete;
  ~DownloadManagerImpl();

  // For the download items: the configuration of `site_url` within
  // `kestrel_id`.
  StoragePartitionConfig GetStoragePartitionConfigForSiteUrl(
      const GURL& site_url,
      const std::string& kestrel_id);

  // The partition a new download starts in: that of `config`, or the
  // profile's ordinary partition when the request names none.
  StoragePartition* GetStoragePartitionForDownload(
      const std::optional<StoragePartitionConfig>& config);

  // The configuration an interrupted download resumes in, from the site it
  // was recorded with (downloads record no partition id).
  StoragePartitionConfig GetStoragePartitionConfigForInterruptedDownload(
      const GURL& site_url);

 private:
  BrowserContext* const browser_context_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_DOWNLOAD_DOWNLOAD_MANAGER_IMPL_H_
