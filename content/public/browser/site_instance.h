#ifndef CONTENT_PUBLIC_BROWSER_SITE_INSTANCE_H_
#define CONTENT_PUBLIC_BROWSER_SITE_INSTANCE_H_

#include <string>

#include "base/memory/ref_counted.h"
#include "content/public/browser/id_type.h"
#include "content/public/browser/storage_partition_config.h"
#include "url/gurl.h"

namespace content {

class BrowserContext;

using SiteInstanceId = IdType32<class SiteInstance>;

// A group of pages of one browsing instance that share a principal and a
// process. UI thread only.
class SiteInstance : public base::RefCountedThreadSafe<SiteInstance> {
 public:
  virtual SiteInstanceId GetId() = 0;
  virtual BrowserContext* GetBrowserContext() = 0;
  // Empty until the site is set.
  virtual const GURL& GetSiteURL() = 0;
  virtual bool IsSameSiteWithURL(const GURL& url) = 0;
  // The partition id of the instance's SiteInfo.
  virtual const std::string& GetKestrelId() = 0;
  // True when that id is empty.
  virtual bool HasNoKestrelId() = 0;
  virtual bool IsGuest() = 0;
  // The partition named in the instance's SiteInfo.
  virtual StoragePartitionConfig GetStoragePartitionConfig() = 0;

 protected:
  friend class base::RefCountedThreadSafe<SiteInstance>;
  SiteInstance() = default;
  virtual ~SiteInstance() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_SITE_INSTANCE_H_
