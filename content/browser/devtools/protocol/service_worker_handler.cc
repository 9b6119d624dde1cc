/*
 * Answers the ServiceWorker commands of one DevTools session: two of them switch a flag, the third
 * sends a push message to a service worker registration. Wire() connects the handler to the
 * session, and SetRenderer() picks the browser context that pushes go to. A push needs both the
 * flag and a context, and is answered as soon as it has been handed over.
 */
#include "content/browser/devtools/protocol/service_worker_handler.h"

#include <cstdint>
#include <optional>

#include "base/functional/callback_helpers.h"
#include "base/strings/string_number_conversions.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/render_process_host.h"
#include "url/gurl.h"

namespace content::protocol {

ServiceWorkerHandler::ServiceWorkerHandler() = default;

ServiceWorkerHandler::~ServiceWorkerHandler() = default;

void ServiceWorkerHandler::Wire(DevToolsSession* session) {
  dispatcher_ = ServiceWorker::Dispatcher::Wire(session, this);
}

void ServiceWorkerHandler::SetRenderer(int process_host_id,
                                       RenderFrameHostImpl* frame_host) {
  RenderProcessHost* process = RenderProcessHost::FromID(process_host_id);
  // A process id that no longer resolves clears the context, so later pushes get an error instead
  // of using the previous one.
  browser_context_ = process ? process->GetBrowserContext() : nullptr;
}

Response ServiceWorkerHandler::Enable() {
  enabled_ = true;
  return Response::Success();
}

Response ServiceWorkerHandler::Disable() {
  enabled_ = false;
  return Response::Success();
}

Response ServiceWorkerHandler::DevToolsDeliverPushMessage(
    const std::string& kestrel_partition_id,
    const std::string& origin,
    const std::string& registration_id,
    const std::string& data) {
  if (!enabled_) {
    return Response::ServerError("ServiceWorker domain not enabled");
  }
  if (!browser_context_) {
    return Response::ServerError("Could not connect to the context");
  }
  int64_t id = 0;
  // The whole string has to be a number that fits 64 bits: "-5" passes, while "12a" and "" are
  // refused.
  if (!base::StringToInt64(registration_id, &id)) {
    return Response::InvalidParams("Invalid version ID");
  }
  std::optional<std::string> payload;
  // Empty data is passed on as no payload at all, not as a payload of length zero.
  if (!data.empty()) {
    payload = data;
  }
  // The outcome of the push event is not waited for.
  BrowserContextDeliverPushMessage(
      browser_context_, kestrel_partition_id, GURL(origin), id,
      /*message_id=*/std::string(), std::move(payload), /*flag=*/false,
      base::DoNothing());
  return Response::Success();
}

}  // namespace content::protocol
