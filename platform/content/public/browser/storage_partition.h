#ifndef CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_
#define CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_

namespace content {

class BrowserContext;
class StoragePartitionConfig;

// One storage partition of a browser context: its storage, network context
// and workers. Owned by the browser context's partition map.
class StoragePartition {
 public:
  virtual const StoragePartitionConfig& GetConfig() const = 0;
  virtual BrowserContext* browser_context() const = 0;

 protected:
  virtual ~StoragePartition() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_
