/*
 * Keeps one process-wide client pointer, not owned here; the release store and acquire load let
 * other threads see a fully built client.
 */
#include "extensions/common/extensions_client.h"

#include <atomic>

namespace extensions {

namespace {
std::atomic<ExtensionsClient*> g_client{nullptr};
}  // namespace

// static
ExtensionsClient* ExtensionsClient::Get() {
  return g_client.load(std::memory_order_acquire);
}

// static
void ExtensionsClient::Set(ExtensionsClient* client) {
  g_client.store(client, std::memory_order_release);
}

}  // namespace extensions
