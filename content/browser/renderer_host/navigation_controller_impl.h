/*
 * Declares a navigation controller that remembers the last requested load and owns the session
 * storage namespaces created through it. Namespaces are made on first request and kept in a map,
 * so the raw pointers handed out stay owned by the controller.
 */
#ifndef CONTENT_BROWSER_RENDERER_HOST_NAVIGATION_CONTROLLER_IMPL_H_
#define CONTENT_BROWSER_RENDERER_HOST_NAVIGATION_CONTROLLER_IMPL_H_

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/session_storage_namespace.h"
#include "content/public/browser/storage_partition_config.h"

namespace content {

class NavigationControllerImpl : public NavigationController {
 public:
  explicit NavigationControllerImpl(BrowserContext* browser_context);
  NavigationControllerImpl(const NavigationControllerImpl&) = delete;
  NavigationControllerImpl& operator=(const NavigationControllerImpl&) = delete;
  ~NavigationControllerImpl() override;

  // Nothing loads here: the load is recorded.
  void LoadURLWithParams(const LoadURLParams& params);
  // Empty until the first LoadURLWithParams() call.
  const std::optional<LoadURLParams>& last_load_params() const {
    return last_load_params_;
  }

  // NavigationController:
  BrowserContext* GetBrowserContext() override;
  SessionStorageNamespace* GetSessionStorageNamespace(
      const StoragePartitionConfig& config) override;
  SessionStorageNamespace* GetDefaultSessionStorageNamespace(
      std::string kestrel_id) override;

 private:
  // Not owned; it is used to build default partition configs, so it has to outlive those calls.
  BrowserContext* const browser_context_;
  // Entries are added on demand and not erased, so a returned namespace lives as long as the
  // controller.
  std::map<StoragePartitionConfig, std::unique_ptr<SessionStorageNamespace>>
      session_storage_namespace_map_;
  std::optional<LoadURLParams> last_load_params_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_NAVIGATION_CONTROLLER_IMPL_H_
