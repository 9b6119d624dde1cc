#ifndef CONTENT_BROWSER_DEVTOOLS_PROTOCOL_SERVICE_WORKER_H_
#define CONTENT_BROWSER_DEVTOOLS_PROTOCOL_SERVICE_WORKER_H_

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "content/browser/devtools/devtools_session.h"
#include "third_party/inspector_protocol/crdtp/dispatch.h"
#include "third_party/inspector_protocol/crdtp/protocol_core.h"

namespace content::protocol {

using Response = crdtp::DispatchResponse;

namespace ServiceWorker {

// The parameters of `deliverPushMessage`.
struct DeliverPushMessageParams {
  std::string kestrel_partition_id;
  std::string origin;
  std::string registration_id;
  std::string data;
};

using DeliverPushMessageDescriptor =
    crdtp::DeserializerDescriptor<DeliverPushMessageParams>;

// The field table of `deliverPushMessage`, sorted by name, and the
// descriptor parsed with.
std::span<const DeliverPushMessageDescriptor::Field> DeliverPushMessageFields();
const DeliverPushMessageDescriptor& GetDeliverPushMessageDescriptor();

// The domain's command names, sorted.
std::span<const std::string_view> CommandNames();

// The domain's handler.
class Backend {
 public:
  virtual ~Backend() = default;

  virtual Response Enable() = 0;
  virtual Response Disable() = 0;
  virtual Response DevToolsDeliverPushMessage(
      const std::string& kestrel_partition_id,
      const std::string& origin,
      const std::string& registration_id,
      const std::string& data) = 0;
};

// Parses the domain's commands and calls the backend.
class Dispatcher : public DevToolsSession::DomainDispatcher {
 public:
  // `backend` must outlive the dispatcher.
  explicit Dispatcher(Backend* backend);
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;
  ~Dispatcher() override;

  // Adds a dispatcher for `backend` to `session`; the caller keeps the
  // returned dispatcher alive as long as the session.
  static std::unique_ptr<Dispatcher> Wire(DevToolsSession* session,
                                          Backend* backend);

  // DevToolsSession::DomainDispatcher:
  bool HasCommand(std::string_view command) const override;
  Response Dispatch(std::string_view command,
                    const base::Value::Dict* params,
                    std::string* error_data) override;

 private:
  Backend* const backend_;
};

}  // namespace ServiceWorker
}  // namespace content::protocol

#endif  // CONTENT_BROWSER_DEVTOOLS_PROTOCOL_SERVICE_WORKER_H_
