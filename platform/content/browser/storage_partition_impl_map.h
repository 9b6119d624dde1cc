#ifndef CONTENT_BROWSER_STORAGE_PARTITION_IMPL_MAP_H_
#define CONTENT_BROWSER_STORAGE_PARTITION_IMPL_MAP_H_

#include <map>
#include <memory>

#include "base/sequence_checker.h"
#include "content/public/browser/storage_partition_config.h"

namespace content {

class BrowserContext;
class StoragePartitionImpl;

// A browser context's storage partitions, one per configuration. Lives on
// the UI thread as long as its browser context; partitions keep nothing on
// disk.
class StoragePartitionImplMap {
 public:
  explicit StoragePartitionImplMap(BrowserContext* browser_context);
  StoragePartitionImplMap(const StoragePartitionImplMap&) = delete;
  StoragePartitionImplMap& operator=(const StoragePartitionImplMap&) = delete;
  ~StoragePartitionImplMap();

  // The partition of `config`; a missing one is created when `can_create`,
  // else null.
  StoragePartitionImpl* Get(const StoragePartitionConfig& config,
                            bool can_create);
  size_t size() const;

 private:
  BrowserContext* const browser_context_;
  std::map<StoragePartitionConfig, std::unique_ptr<StoragePartitionImpl>>
      partitions_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace content

#endif  // CONTENT_BROWSER_STORAGE_PARTITION_IMPL_MAP_H_
