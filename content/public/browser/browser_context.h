#ifndef CONTENT_PUBLIC_BROWSER_BROWSER_CONTEXT_H_
#define CONTENT_PUBLIC_BROWSER_BROWSER_CONTEXT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/functional/callback.h"
#include "base/values.h"
#include "content/public/browser/storage_partition.h"
#include "third_party/blink/public/mojom/service_worker/push_event_status.mojom.h"
#include "url/gurl.h"

namespace content {

class PermissionController;
class PlatformNotificationService;
class SiteInstance;
class StoragePartitionConfig;
class StoragePartitionImplMap;
class WebContents;

// What the browser remembers for a WebSocket token of its UI extension:
// the partition to connect in (empty: the page's own), the origin URL the
// server is to see (empty: the page's) and the site-for-cookies URL (empty
// or invalid: the page's isolation).
struct KestrelWebSocketTokenRecord {
  std::string partition_id;
  std::string origin;
  std::string site_for_cookies;
  bool operator==(const KestrelWebSocketTokenRecord&) const = default;
};

// A profile as the content layer sees it. Lives on the UI thread and owns
// its storage partitions.
class BrowserContext {
 public:
  BrowserContext();
  BrowserContext(const BrowserContext&) = delete;
  BrowserContext& operator=(const BrowserContext&) = delete;
  virtual ~BrowserContext();

  virtual bool IsOffTheRecord() = 0;

  // The embedder's partition id for the pages of the extension whose id is
  // `extension_host`, asked with the id the caller had (possibly empty).
  virtual std::string GetKestrelIdForExtension(
      const std::string& extension_host,
      const std::string& kestrel_id) = 0;

  // The embedder's proxy entries for partitions, read each time a
  // partition's network context is created: dictionaries with a
  // "partition_id" and a "proxy" string. By default: none.
  virtual base::Value::List GetPartitionProxyList();

  // Validates and consumes the WebSocket token `token` (the unescaped
  // query value): its record the first time, nullopt for an unknown,
  // expired or used token. By default: nullopt.
  virtual std::optional<KestrelWebSocketTokenRecord>
  ValidateKestrelWebSocketToken(const std::string& token);
  // The context's permission decisions and the embedder's notification
  // display; null by default.
  virtual PermissionController* GetPermissionController();
  virtual PlatformNotificationService* GetPlatformNotificationService();
  // The browser's notification mute rules, a JSON text read for every
  // notification: a boolean, or an object whose "services" and
  // "serviceChildren" lists name the sources to mute. By default empty,
  // which mutes nothing.
  virtual void GetNotificationMuteRules(std::string* mute_rules);
  // The report of a notification that the engine showed or that the rules
  // muted, and of one that `web_contents` suppresses; `web_contents` is
  // null for a notification without one. By default dropped.
  virtual void OnNotificationMetadata(base::Value::Dict metadata,
                                      WebContents* web_contents);
  virtual void OnSuppressedNotificationMetadata(base::Value::Dict metadata,
                                                WebContents* web_contents);

  // The partition of `config`: a missing one is created when `can_create`,
  // else null. An off-the-record context only has in-memory partitions; any
  // other configuration stops the process.
  StoragePartition* GetStoragePartition(const StoragePartitionConfig& config,
                                        bool can_create = true);
  // The partition of `url` (a site or a plain URL) within `kestrel_id`.
  StoragePartition* GetStoragePartitionForUrl(const GURL& url,
                                              const std::string& kestrel_id,
                                              bool can_create = true);
  // The partition named in `site_instance`'s SiteInfo (which must belong to
  // this context); the default partition without one.
  StoragePartition* GetStoragePartitionForSiteInstance(
      SiteInstance* site_instance,
      bool can_create = true);
  // The default partition of `kestrel_id`, created when missing.
  StoragePartition* GetDefaultStoragePartitionForId(std::string kestrel_id);
  // The profile's ordinary partition: the default one of the empty id.
  StoragePartition* GetDefaultStoragePartition();

 private:
  StoragePartitionImplMap* GetStoragePartitionImplMap();

  std::unique_ptr<StoragePartitionImplMap> storage_partition_map_;
};

// Delivers a push message to the service-worker registration
// `service_worker_registration_id` of `origin`, in the origin's partition
// within `kestrel_partition_id` (created when missing). `callback` gets
// the outcome of the push event.
void BrowserContextDeliverPushMessage(
    BrowserContext* browser_context,
    const std::string& kestrel_partition_id,
    const GURL& origin,
    int64_t service_worker_registration_id,
    const std::string& message_id,
    std::optional<std::string> payload,
    bool flag,
    base::OnceCallback<void(blink::mojom::PushEventStatus)> callback);

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_BROWSER_CONTEXT_H_
