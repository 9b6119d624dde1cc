#ifndef CONTENT_TEST_PARTITION_RENDER_PROCESS_HOST_FACTORY_H_
#define CONTENT_TEST_PARTITION_RENDER_PROCESS_HOST_FACTORY_H_

#include <memory>

#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/public/browser/render_process_host_factory.h"

namespace content {

class BrowserContext;
class SiteInstance;
class StoragePartitionImpl;

// Installed for its lifetime: binds each host the process model creates to
// the partition it is told, whatever the site instance's partition.
class PartitionRenderProcessHostFactory : public RenderProcessHostFactory {
 public:
  explicit PartitionRenderProcessHostFactory(StoragePartitionImpl* partition)
      : partition_(partition) {
    RenderProcessHostImpl::set_render_process_host_factory_for_testing(this);
  }
  PartitionRenderProcessHostFactory(const PartitionRenderProcessHostFactory&) =
      delete;
  PartitionRenderProcessHostFactory& operator=(
      const PartitionRenderProcessHostFactory&) = delete;
  ~PartitionRenderProcessHostFactory() override {
    RenderProcessHostImpl::set_render_process_host_factory_for_testing(nullptr);
  }

  std::unique_ptr<RenderProcessHostImpl> CreateRenderProcessHost(
      BrowserContext* browser_context,
      SiteInstance* site_instance) override {
    ++created_;
    return std::make_unique<RenderProcessHostImpl>(browser_context, partition_);
  }

  // How many hosts it made.
  int created() const { return created_; }

 private:
  StoragePartitionImpl* const partition_;
  int created_ = 0;
};

}  // namespace content

#endif  // CONTENT_TEST_PARTITION_RENDER_PROCESS_HOST_FACTORY_H_
