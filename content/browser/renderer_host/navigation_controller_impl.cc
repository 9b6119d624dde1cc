/*
 * Records load requests and hands out session storage namespaces, one for each storage partition
 * config. The default lookup only builds a config from the browser context and the given id, then
 * goes through the general lookup, so both share one map and one creation path.
 */
#include "content/browser/renderer_host/navigation_controller_impl.h"

namespace content {

NavigationControllerImpl::NavigationControllerImpl(
    BrowserContext* browser_context)
    : browser_context_(browser_context) {}

NavigationControllerImpl::~NavigationControllerImpl() = default;

NavigationController::LoadURLParams::LoadURLParams(const GURL& url)
    : url(url) {}
NavigationController::LoadURLParams::LoadURLParams(const LoadURLParams&) =
    default;
NavigationController::LoadURLParams&
NavigationController::LoadURLParams::operator=(const LoadURLParams&) = default;
NavigationController::LoadURLParams::~LoadURLParams() = default;

void NavigationControllerImpl::LoadURLWithParams(const LoadURLParams& params) {
  // Each call overwrites the previous record; no list of loads is kept.
  last_load_params_ = params;
}

BrowserContext* NavigationControllerImpl::GetBrowserContext() {
  return browser_context_;
}

SessionStorageNamespace* NavigationControllerImpl::GetSessionStorageNamespace(
    const StoragePartitionConfig& config) {
  // operator[] inserts a null entry for a config not seen before. Holding the entry by reference
  // lets the assignment below fill the map itself, so a second call with an equal config finds the
  // same namespace.
  std::unique_ptr<SessionStorageNamespace>& session_storage =
      session_storage_namespace_map_[config];
  if (!session_storage) {
    session_storage = std::make_unique<SessionStorageNamespace>(config);
  }
  return session_storage.get();
}

SessionStorageNamespace*
NavigationControllerImpl::GetDefaultSessionStorageNamespace(
    std::string kestrel_id) {
  return GetSessionStorageNamespace(
      StoragePartitionConfig::CreateDefault(browser_context_, kestrel_id));
}

}  // namespace content
