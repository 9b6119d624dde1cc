#ifndef CONTENT_BROWSER_STORAGE_PARTITION_IMPL_H_
#define CONTENT_BROWSER_STORAGE_PARTITION_IMPL_H_

#include "content/browser/service_worker/service_worker_context_wrapper.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/browser/storage_partition_config.h"

namespace content {

class BrowserContext;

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

  ServiceWorkerContextWrapper* GetServiceWorkerContext() {
    return &service_worker_context_;
  }

 private:
  BrowserContext* const browser_context_;
  const StoragePartitionConfig config_;
  ServiceWorkerContextWrapper service_worker_context_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_STORAGE_PARTITION_IMPL_H_
