#ifndef CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_
#define CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_

#include "base/memory/scoped_refptr.h"

namespace network {
class NetworkContext;
class SharedURLLoaderFactory;
}  // namespace network

namespace content {

class BrowserContext;
class StoragePartitionConfig;

// One storage partition of a browser context: its storage, network context
// and workers. Owned by the browser context's partition map.
class StoragePartition {
 public:
  virtual const StoragePartitionConfig& GetConfig() const = 0;
  virtual BrowserContext* browser_context() const = 0;
  // The loader factory for the browser process's own requests in this
  // partition; the same one on every call.
  virtual scoped_refptr<network::SharedURLLoaderFactory>
  GetURLLoaderFactoryForBrowserProcess() = 0;
  // The partition's network context, made with the partition.
  virtual network::NetworkContext* GetNetworkContext() = 0;

 protected:
  virtual ~StoragePartition() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_
