#include "content/public/test/test_browser_context.h"

namespace content {

TestBrowserContext::TestBrowserContext(Storage storage) : storage_(storage) {}

TestBrowserContext::~TestBrowserContext() = default;

void TestBrowserContext::SetKestrelIdForExtension(
    const std::string& extension_host,
    const std::string& kestrel_id) {
  extension_ids_[extension_host] = kestrel_id;
}

bool TestBrowserContext::IsOffTheRecord() {
  return storage_ == Storage::kOffTheRecord;
}

std::string TestBrowserContext::GetKestrelIdForExtension(
    const std::string& extension_host,
    const std::string& kestrel_id) {
  extension_id_requests_.push_back({extension_host, kestrel_id});
  auto it = extension_ids_.find(extension_host);
  return it == extension_ids_.end() ? kestrel_id : it->second;
}

base::Value::List TestBrowserContext::GetPartitionProxyList() {
  ++partition_proxy_list_requests_;
  return partition_proxy_list_.Clone();
}

}  // namespace content
