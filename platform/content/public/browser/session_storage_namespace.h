#ifndef CONTENT_PUBLIC_BROWSER_SESSION_STORAGE_NAMESPACE_H_
#define CONTENT_PUBLIC_BROWSER_SESSION_STORAGE_NAMESPACE_H_

#include <string>

#include "content/public/browser/storage_partition_config.h"

namespace content {

// The session storage of one tab in one partition. Nothing is stored here;
// the namespace only names its partition and carries a unique id.
class SessionStorageNamespace {
 public:
  explicit SessionStorageNamespace(const StoragePartitionConfig& config)
      : id_(NextId()), config_(config) {}
  SessionStorageNamespace(const SessionStorageNamespace&) = delete;
  SessionStorageNamespace& operator=(const SessionStorageNamespace&) = delete;

  const std::string& id() const { return id_; }
  const StoragePartitionConfig& config() const { return config_; }

 private:
  static std::string NextId() {
    static int last = 0;
    return "session-namespace-" + std::to_string(++last);
  }

  const std::string id_;
  const StoragePartitionConfig config_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_SESSION_STORAGE_NAMESPACE_H_
