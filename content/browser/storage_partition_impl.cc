#include "content/browser/storage_partition_impl.h"

namespace content {

StoragePartitionImpl::StoragePartitionImpl(BrowserContext* browser_context,
                                           const StoragePartitionConfig& config)
    : browser_context_(browser_context),
      config_(config),
      service_worker_context_(this) {}

StoragePartitionImpl::~StoragePartitionImpl() = default;

const StoragePartitionConfig& StoragePartitionImpl::GetConfig() const {
  return config_;
}

BrowserContext* StoragePartitionImpl::browser_context() const {
  return browser_context_;
}

}  // namespace content
