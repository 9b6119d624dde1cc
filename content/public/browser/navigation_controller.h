#ifndef CONTENT_PUBLIC_BROWSER_NAVIGATION_CONTROLLER_H_
#define CONTENT_PUBLIC_BROWSER_NAVIGATION_CONTROLLER_H_

#include <optional>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "content/public/browser/site_instance.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {

class BrowserContext;
class SessionStorageNamespace;
class StoragePartitionConfig;

// A tab's navigation history and its session storage.
class NavigationController {
 public:
  // What a browser-started load asks for.
  struct LoadURLParams {
    explicit LoadURLParams(const GURL& url);
    LoadURLParams(const LoadURLParams&);
    LoadURLParams& operator=(const LoadURLParams&);
    ~LoadURLParams();

    GURL url;
    GURL referrer;
    std::string referrer_policy;
    std::string transition_type;
    // The DevTools token of the frame to load in; empty for the main frame.
    std::string frame_token;
    std::optional<url::Origin> initiator_origin;
    // The site instance of the load's initiator, when there is one.
    scoped_refptr<SiteInstance> source_site_instance;
  };

  virtual ~NavigationController() = default;

  virtual BrowserContext* GetBrowserContext() = 0;
  // The tab's session storage in the partition of `config`, made on first
  // use.
  virtual SessionStorageNamespace* GetSessionStorageNamespace(
      const StoragePartitionConfig& config) = 0;
  // The same for the default partition of `kestrel_id` (the empty id: the
  // profile's ordinary partition).
  virtual SessionStorageNamespace* GetDefaultSessionStorageNamespace(
      std::string kestrel_id) = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_NAVIGATION_CONTROLLER_H_
