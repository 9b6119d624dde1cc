#ifndef CONTENT_BROWSER_WORKER_HOST_SHARED_WORKER_SERVICE_IMPL_H_
#define CONTENT_BROWSER_WORKER_HOST_SHARED_WORKER_SERVICE_IMPL_H_

#include <memory>
#include <vector>

#include "content/browser/worker_host/shared_worker_host.h"

namespace content {

class RenderFrameHostImpl;

// Creates the shared workers that frames ask for and keeps them. UI
// thread only.
class SharedWorkerServiceImpl {
 public:
  SharedWorkerServiceImpl();
  SharedWorkerServiceImpl(const SharedWorkerServiceImpl&) = delete;
  SharedWorkerServiceImpl& operator=(const SharedWorkerServiceImpl&) = delete;
  ~SharedWorkerServiceImpl();

  // A worker for `instance` that `creator` asked for, in a site instance
  // within the creator's partition id, with its process chosen.
  SharedWorkerHost* CreateWorker(RenderFrameHostImpl& creator,
                                 const SharedWorkerInstance& instance);

  const std::vector<std::unique_ptr<SharedWorkerHost>>& worker_hosts() const {
    return worker_hosts_;
  }

 private:
  std::vector<std::unique_ptr<SharedWorkerHost>> worker_hosts_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_WORKER_HOST_SHARED_WORKER_SERVICE_IMPL_H_
