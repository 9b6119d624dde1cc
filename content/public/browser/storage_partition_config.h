#ifndef CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_CONFIG_H_
#define CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_CONFIG_H_

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>

namespace content {

class BrowserContext;

// Names one storage partition of a browser context. The default
// configuration of a partition id has that id as its domain (the
// profile's ordinary partition for the empty id).
class StoragePartitionConfig {
 public:
  // Where blob URLs of a non-default partition may be looked up as well.
  enum class FallbackMode : int32_t {
    kNone = 0,
    kFallbackPartitionOnDisk = 1,
    kFallbackPartitionInMemory = 2,
  };

  // Domain `kestrel_id`, no name, in memory exactly when `browser_context`
  // is off the record, no fallback.
  static StoragePartitionConfig CreateDefault(BrowserContext* browser_context,
                                              const std::string& kestrel_id);
  // The given fields as they are; an off-the-record context needs
  // `in_memory` for its partitions to be looked up.
  static StoragePartitionConfig Create(const std::string& partition_domain,
                                       const std::string& partition_name,
                                       bool in_memory);

  StoragePartitionConfig(const StoragePartitionConfig&);
  StoragePartitionConfig& operator=(const StoragePartitionConfig&);
  ~StoragePartitionConfig();

  const std::string& partition_domain() const { return partition_domain_; }
  const std::string& partition_name() const { return partition_name_; }
  bool in_memory() const { return in_memory_; }
  bool is_default() const { return partition_domain_.empty(); }

  FallbackMode fallback_to_partition_domain_for_blob_urls() const {
    return fallback_to_partition_domain_for_blob_urls_;
  }
  void set_fallback_to_partition_domain_for_blob_urls(FallbackMode mode) {
    fallback_to_partition_domain_for_blob_urls_ = mode;
  }

  friend bool operator==(const StoragePartitionConfig&,
                         const StoragePartitionConfig&) = default;
  friend std::strong_ordering operator<=>(const StoragePartitionConfig&,
                                          const StoragePartitionConfig&) =
      default;

 private:
  StoragePartitionConfig(const std::string& partition_domain,
                         const std::string& partition_name,
                         bool in_memory);

  std::string partition_domain_;
  std::string partition_name_;
  bool in_memory_ = false;
  FallbackMode fallback_to_partition_domain_for_blob_urls_ =
      FallbackMode::kNone;
};

std::ostream& operator<<(std::ostream& out,
                         const StoragePartitionConfig& config);

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_CONFIG_H_
