#ifndef CONTENT_PUBLIC_BROWSER_NAVIGATION_CONTROLLER_H_
#define CONTENT_PUBLIC_BROWSER_NAVIGATION_CONTROLLER_H_

#include <string>

namespace content {

class BrowserContext;
class SessionStorageNamespace;
class StoragePartitionConfig;

// A tab's navigation history and its session storage.
class NavigationController {
 public:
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
