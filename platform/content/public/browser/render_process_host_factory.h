#ifndef CONTENT_PUBLIC_BROWSER_RENDER_PROCESS_HOST_FACTORY_H_
#define CONTENT_PUBLIC_BROWSER_RENDER_PROCESS_HOST_FACTORY_H_

#include <memory>

namespace content {

class BrowserContext;
class RenderProcessHostImpl;
class SiteInstance;

// Tests install one (RenderProcessHostImpl::
// set_render_process_host_factory_for_testing) to make the hosts the
// process model creates, for example bound to a partition of their choice.
class RenderProcessHostFactory {
 public:
  virtual ~RenderProcessHostFactory() = default;

  // `site_instance` is null for the spare process.
  virtual std::unique_ptr<RenderProcessHostImpl> CreateRenderProcessHost(
      BrowserContext* browser_context,
      SiteInstance* site_instance) = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_RENDER_PROCESS_HOST_FACTORY_H_
