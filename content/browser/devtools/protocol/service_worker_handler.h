#ifndef CONTENT_BROWSER_DEVTOOLS_PROTOCOL_SERVICE_WORKER_HANDLER_H_
#define CONTENT_BROWSER_DEVTOOLS_PROTOCOL_SERVICE_WORKER_HANDLER_H_

#include <memory>
#include <string>

#include "content/browser/devtools/protocol/service_worker.h"

namespace content {

class BrowserContext;
class DevToolsSession;
class RenderFrameHostImpl;

namespace protocol {

// The `ServiceWorker` domain of a DevTools session. UI thread only.
class ServiceWorkerHandler : public ServiceWorker::Backend {
 public:
  ServiceWorkerHandler();
  ServiceWorkerHandler(const ServiceWorkerHandler&) = delete;
  ServiceWorkerHandler& operator=(const ServiceWorkerHandler&) = delete;
  ~ServiceWorkerHandler() override;

  void Wire(DevToolsSession* session);
  // The renderer the session is attached to: the browser context is that
  // of the live process `process_host_id`, none without one.
  void SetRenderer(int process_host_id, RenderFrameHostImpl* frame_host);

  // ServiceWorker::Backend:
  Response Enable() override;
  Response Disable() override;
  Response DevToolsDeliverPushMessage(const std::string& kestrel_partition_id,
                                      const std::string& origin,
                                      const std::string& registration_id,
                                      const std::string& data) override;

 private:
  bool enabled_ = false;
  BrowserContext* browser_context_ = nullptr;
  std::unique_ptr<ServiceWorker::Dispatcher> dispatcher_;
};

}  // namespace protocol
}  // namespace content

#endif  // CONTENT_BROWSER_DEVTOOLS_PROTOCOL_SERVICE_WORKER_HANDLER_H_
