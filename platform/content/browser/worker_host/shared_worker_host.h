#ifndef CONTENT_BROWSER_WORKER_HOST_SHARED_WORKER_HOST_H_
#define CONTENT_BROWSER_WORKER_HOST_SHARED_WORKER_HOST_H_

#include <string>
#include <utility>

#include "base/memory/scoped_refptr.h"
#include "content/browser/site_instance_impl.h"
#include "url/gurl.h"

namespace content {

class RenderProcessHost;

// What names a shared worker: its script URL and the name its creators
// gave it.
struct SharedWorkerInstance {
  GURL url;
  std::string name;
};

// The browser's side of one shared worker: the site instance it runs in
// and that instance's process. Nothing runs script.
class SharedWorkerHost {
 public:
  SharedWorkerHost(const SharedWorkerInstance& instance,
                   scoped_refptr<SiteInstanceImpl> site_instance)
      : instance_(instance), site_instance_(std::move(site_instance)) {}
  SharedWorkerHost(const SharedWorkerHost&) = delete;
  SharedWorkerHost& operator=(const SharedWorkerHost&) = delete;
  ~SharedWorkerHost() = default;

  const SharedWorkerInstance& instance() const { return instance_; }
  SiteInstanceImpl* GetSiteInstance() const { return site_instance_.get(); }
  RenderProcessHost* GetProcess() const { return site_instance_->GetProcess(); }

 private:
  const SharedWorkerInstance instance_;
  const scoped_refptr<SiteInstanceImpl> site_instance_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_WORKER_HOST_SHARED_WORKER_HOST_H_
