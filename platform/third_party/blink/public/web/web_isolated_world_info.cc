/*
 * Maps isolated world ids to their info in one registry for the process, with each access made
 * under its mutex.
 */
#include "third_party/blink/public/web/web_isolated_world_info.h"

#include <map>
#include <mutex>

namespace blink {

namespace {

struct Registry {
  std::mutex lock;
  std::map<int32_t, WebIsolatedWorldInfo> worlds;
};

Registry& GetRegistry() {
  // Created on first use and never deleted, so no exit-time destructor can take the map or mutex
  // from a thread still using them.
  static Registry* const registry = new Registry;
  return *registry;
}

}  // namespace

void SetIsolatedWorldInfo(int32_t world_id, const WebIsolatedWorldInfo& info) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.worlds.insert_or_assign(world_id, info);
}

std::optional<WebIsolatedWorldInfo> GetIsolatedWorldInfo(int32_t world_id) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  auto it = registry.worlds.find(world_id);
  if (it == registry.worlds.end())
    return std::nullopt;
  // Copied while the lock is held, so the caller's result is unaffected by a later replacement or
  // clear.
  return it->second;
}

void ClearIsolatedWorldInfoForTesting() {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.worlds.clear();
}

}  // namespace blink
