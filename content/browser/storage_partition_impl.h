#ifndef CONTENT_BROWSER_STORAGE_PARTITION_IMPL_H_
#define CONTENT_BROWSER_STORAGE_PARTITION_IMPL_H_

#include <memory>
#include <string>

#include "base/values.h"
#include "content/browser/notifications/platform_notification_context_impl.h"
#include "content/browser/service_worker/service_worker_context_wrapper.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/browser/storage_partition_config.h"
#include "services/network/network_context.h"
#include "services/network/public/cpp/shared_url_loader_factory.h"
#include "services/network/public/mojom/network_context.mojom.h"

namespace content {

class BrowserContext;
class RenderProcessHostImpl;

// Gives the partition whose domain is `partition_domain` the proxy of the
// first entry of `proxy_list` that names it (its "partition_id", missing
// meaning the profile's ordinary partition) with a non-empty "proxy":
// "pac+" and a valid URL is a PAC script, anything else proxy rules. The
// result replaces `params`' initial proxy configuration; without such an
// entry `params` stays as it is.
void ApplyPartitionProxyList(const base::Value::List& proxy_list,
                             const std::string& partition_domain,
                             network::mojom::NetworkContextParams* params);

// Creates the network context of the partition `config` of
// `browser_context`: the embedder's parameters, the content layer's own,
// then the browser context's per-partition proxy.
std::unique_ptr<network::NetworkContext> StoragePartitionInitNetworkContext(
    BrowserContext* browser_context,
    const StoragePartitionConfig& config);

// One partition of a browser context, made by its partition map. Keeps
// nothing on disk.
class StoragePartitionImpl : public StoragePartition {
 public:
  StoragePartitionImpl(BrowserContext* browser_context,
                       const StoragePartitionConfig& config);
  StoragePartitionImpl(const StoragePartitionImpl&) = delete;
  StoragePartitionImpl& operator=(const StoragePartitionImpl&) = delete;
  ~StoragePartitionImpl() override;

  // StoragePartition:
  const StoragePartitionConfig& GetConfig() const override;
  BrowserContext* browser_context() const override;
  // Made on first use.
  scoped_refptr<network::SharedURLLoaderFactory>
  GetURLLoaderFactoryForBrowserProcess() override;

  ServiceWorkerContextWrapper* GetServiceWorkerContext() {
    return &service_worker_context_;
  }
  PlatformNotificationContextImpl* GetPlatformNotificationContext() {
    return &platform_notification_context_;
  }

  // The partition id of the site instance for which a render process was
  // last created in this partition; empty before the first such creation
  // and after one for a site instance without an id.
  const std::string& stamped_kestrel_id() const { return stamped_kestrel_id_; }

  // Created with the partition.
  network::NetworkContext* GetNetworkContext() override {
    return network_context_.get();
  }

  // Whether the partition belongs to a guest (set by whoever makes the
  // guest's partition).
  bool is_guest() const { return is_guest_; }
  void set_is_guest(bool is_guest) { is_guest_ = is_guest; }

 private:
  // Writes the stamp as it creates a render process.
  friend class RenderProcessHostImpl;

  BrowserContext* const browser_context_;
  const StoragePartitionConfig config_;
  ServiceWorkerContextWrapper service_worker_context_;
  PlatformNotificationContextImpl platform_notification_context_;
  std::string stamped_kestrel_id_;
  std::unique_ptr<network::NetworkContext> network_context_;
  bool is_guest_ = false;
  scoped_refptr<network::SharedURLLoaderFactory>
      url_loader_factory_for_browser_process_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_STORAGE_PARTITION_IMPL_H_
