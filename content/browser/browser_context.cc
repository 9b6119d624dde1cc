/*
 * Maps a URL, a site instance or a partition id to one of a browser context's storage partitions.
 * Each route first gets a StoragePartitionConfig and then goes through GetStoragePartition, which
 * checks it against the profile and asks a map created on first use. The notification, permission
 * and token methods give empty answers or do nothing, and push messages are passed on to a router.
 */
#include "content/public/browser/browser_context.h"

#include "base/check.h"
#include "content/browser/push_messaging/push_messaging_router.h"
#include "content/browser/renderer_host/spare_render_process_host_manager_impl.h"
#include "content/browser/site_info.h"
#include "content/browser/storage_partition_impl.h"
#include "content/browser/storage_partition_impl_map.h"
#include "content/public/browser/site_instance.h"
#include "content/public/browser/storage_partition_config.h"

namespace content {

BrowserContext::BrowserContext() = default;
// The body runs before the members are destroyed, so the partition map still exists while the
// spare process is cleaned up.
BrowserContext::~BrowserContext() {
  // A spare process must not outlive the context it was started for.
  SpareRenderProcessHostManagerImpl::Get().CleanupSpareForBrowserContext(this);
}

base::Value::List BrowserContext::GetPartitionProxyList() {
  return base::Value::List();
}

std::optional<KestrelWebSocketTokenRecord>
BrowserContext::ValidateKestrelWebSocketToken(const std::string& token) {
  return std::nullopt;
}

PermissionController* BrowserContext::GetPermissionController() {
  return nullptr;
}

PlatformNotificationService* BrowserContext::GetPlatformNotificationService() {
  return nullptr;
}

// Clears the string so that a caller passing one with old contents does not read them as rules.
void BrowserContext::GetNotificationMuteRules(std::string* mute_rules) {
  mute_rules->clear();
}

void BrowserContext::OnNotificationMetadata(base::Value::Dict metadata,
                                            WebContents* web_contents) {}

void BrowserContext::OnSuppressedNotificationMetadata(
    base::Value::Dict metadata,
    WebContents* web_contents) {}

StoragePartition* BrowserContext::GetStoragePartition(
    const StoragePartitionConfig& config,
    bool can_create) {
  // This runs before the lookup, so an on-disk configuration stops the process even when
  // can_create is false.
  if (IsOffTheRecord()) {
    // An off-the-record profile must never write to disk.
    CHECK(config.in_memory());
  }
  return GetStoragePartitionImplMap()->Get(config, can_create);
}

// The configuration may come from the embedder, which can choose another partition than the
// default one of kestrel_id; the in-memory check still applies to it.
StoragePartition* BrowserContext::GetStoragePartitionForUrl(
    const GURL& url,
    const std::string& kestrel_id,
    bool can_create) {
  return GetStoragePartition(
      SiteInfo::GetStoragePartitionConfigForUrl(this, url, kestrel_id),
      can_create);
}

StoragePartition* BrowserContext::GetStoragePartitionForSiteInstance(
    SiteInstance* site_instance,
    bool can_create) {
  if (!site_instance) {
    return GetStoragePartition(
        StoragePartitionConfig::CreateDefault(this, std::string()), can_create);
  }
  DCHECK(this == site_instance->GetBrowserContext());
  // The configuration the SiteInfo holds, which need not be the default one
  // of its id.
  return GetStoragePartition(site_instance->GetStoragePartitionConfig(),
                             can_create);
}

// Builds the configuration from the id alone, without a URL, and creates the partition if needed,
// so a mere query can add one.
StoragePartition* BrowserContext::GetDefaultStoragePartitionForId(
    std::string kestrel_id) {
  return GetStoragePartition(
      StoragePartitionConfig::CreateDefault(this, kestrel_id),
      /*can_create=*/true);
}

StoragePartition* BrowserContext::GetDefaultStoragePartition() {
  return GetDefaultStoragePartitionForId(std::string());
}

// Even a lookup with can_create false creates the map, though not a partition.
StoragePartitionImplMap* BrowserContext::GetStoragePartitionImplMap() {
  if (!storage_partition_map_) {
    storage_partition_map_ = std::make_unique<StoragePartitionImplMap>(this);
  }
  return storage_partition_map_.get();
}

void BrowserContextDeliverPushMessage(
    BrowserContext* browser_context,
    const std::string& kestrel_partition_id,
    const GURL& origin,
    int64_t service_worker_registration_id,
    const std::string& message_id,
    std::optional<std::string> payload,
    bool flag,
    base::OnceCallback<void(blink::mojom::PushEventStatus)> callback) {
  // Payload and callback are moved on, so neither may be used here after this call.
  PushMessagingRouter::DeliverMessage(browser_context, kestrel_partition_id,
                                      origin, service_worker_registration_id,
                                      message_id, std::move(payload), flag,
                                      std::move(callback));
}

}  // namespace content
