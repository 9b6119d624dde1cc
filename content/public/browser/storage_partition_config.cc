/*
 * Builds the values that name a storage partition and prints them as text. Both factories go
 * through the one private constructor, which leaves the blob URL fallback at kNone; a caller that
 * wants a fallback sets it on the result afterwards.
 */
#include "content/public/browser/storage_partition_config.h"

#include "base/check.h"
#include "content/public/browser/browser_context.h"

namespace content {

// static
StoragePartitionConfig StoragePartitionConfig::CreateDefault(
    BrowserContext* browser_context,
    const std::string& kestrel_id) {
  DCHECK(browser_context);
  // The in-memory flag is read from the context here, so the result matches the context at the
  // time of the call; Create() leaves that match to its caller.
  return StoragePartitionConfig(kestrel_id, std::string(),
                                browser_context->IsOffTheRecord());
}

// static
StoragePartitionConfig StoragePartitionConfig::Create(
    const std::string& partition_domain,
    const std::string& partition_name,
    bool in_memory) {
  return StoragePartitionConfig(partition_domain, partition_name, in_memory);
}

StoragePartitionConfig::StoragePartitionConfig(
    const std::string& partition_domain,
    const std::string& partition_name,
    bool in_memory)
    : partition_domain_(partition_domain),
      partition_name_(partition_name),
      in_memory_(in_memory) {}

StoragePartitionConfig::StoragePartitionConfig(const StoragePartitionConfig&) =
    default;
StoragePartitionConfig& StoragePartitionConfig::operator=(
    const StoragePartitionConfig&) = default;
StoragePartitionConfig::~StoragePartitionConfig() = default;

std::ostream& operator<<(std::ostream& out,
                         const StoragePartitionConfig& config) {
  out << "{domain=\"" << config.partition_domain() << "\", name=\""
      << config.partition_name() << "\", "
      << (config.in_memory() ? "in memory" : "on disk");
  // A fallback is printed only when one is set, as its enum number: domain "p", in memory, with
  // kFallbackPartitionInMemory gives {domain="p", name="", in memory, fallback 2}.
  if (config.fallback_to_partition_domain_for_blob_urls() !=
      StoragePartitionConfig::FallbackMode::kNone) {
    out << ", fallback "
        << static_cast<int32_t>(
               config.fallback_to_partition_domain_for_blob_urls());
  }
  return out << "}";
}

}  // namespace content
