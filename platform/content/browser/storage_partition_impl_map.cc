/*
 * Looks up a browser context's partitions by configuration and creates them on first use. The map
 * owns them and drops none early, so the pointers it hands out stay valid until it is destroyed.
 */
#include "content/browser/storage_partition_impl_map.h"

#include "content/browser/storage_partition_impl.h"

namespace content {

StoragePartitionImplMap::StoragePartitionImplMap(
    BrowserContext* browser_context)
    : browser_context_(browser_context) {}

StoragePartitionImplMap::~StoragePartitionImplMap() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
}

StoragePartitionImpl* StoragePartitionImplMap::Get(
    const StoragePartitionConfig& config,
    bool can_create) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = partitions_.find(config);
  if (it != partitions_.end()) {
    return it->second.get();
  }
  if (!can_create) {
    return nullptr;
  }
  // The partition is built before it enters the map, so a lookup of the same configuration during
  // construction would not find it.
  auto partition =
      std::make_unique<StoragePartitionImpl>(browser_context_, config);
  StoragePartitionImpl* raw = partition.get();
  partitions_.emplace(config, std::move(partition));
  return raw;
}

size_t StoragePartitionImplMap::size() const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return partitions_.size();
}

}  // namespace content
