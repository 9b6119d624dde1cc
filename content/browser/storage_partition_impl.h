#ifndef CONTENT_BROWSER_STORAGE_PARTITION_IMPL_H_
#define CONTENT_BROWSER_STORAGE_PARTITION_IMPL_H_

#include <string>

#include "content/browser/service_worker/service_worker_context_wrapper.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/browser/storage_partition_config.h"

namespace content {

class BrowserContext;
class RenderProcessHostImpl;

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

  // The partition id of the site instance for which a render process was
  // last created in this partition; empty before the first such creation
  // and after one for a site instance without an id.
  const std::string& stamped_kestrel_id() const { return stamped_kestrel_id_; }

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
  std::string stamped_kestrel_id_;
  bool is_guest_ = false;
};

}  // namespace content

#endif  // CONTENT_BROWSER_STORAGE_PARTITION_IMPL_H_
