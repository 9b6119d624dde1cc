#ifndef MOJO_PUBLIC_CPP_BINDINGS_INTERFACE_ENDPOINT_CLIENT_H_
#define MOJO_PUBLIC_CPP_BINDINGS_INTERFACE_ENDPOINT_CLIENT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/task/single_thread_task_runner.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/lib/validation_errors.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace mojo {

// What the message layer knows of an interface: its name and the checks of
// a request's and a reply's parameters (the message header is checked
// already; the context has claimed it). A method number the interface does
// not have fails with kMessageHeaderUnknownMethod.
struct InterfaceInfo {
  const char* name;
  internal::ValidationError (*validate_request)(
      const Message& message,
      internal::ValidationContext* context);
  internal::ValidationError (*validate_response)(
      const Message& message,
      internal::ValidationContext* context);
};

// One end of an interface's pipe: sends messages, pairs replies with the
// responders of their requests and hands requests to a stub. Every
// received message is checked first; a refused message (or a reply that
// its forwarder cannot deserialize) is reported to the validation observer
// and closes the pipe, which drops the waiting responders and runs the
// disconnect handler, as the other end closing does.
class InterfaceEndpointClient {
 public:
  InterfaceEndpointClient(ScopedMessagePipeHandle handle,
                          const InterfaceInfo& info,
                          MessageReceiver* stub,
                          scoped_refptr<base::SingleThreadTaskRunner> runner);
  InterfaceEndpointClient(const InterfaceEndpointClient&) = delete;
  InterfaceEndpointClient& operator=(const InterfaceEndpointClient&) = delete;
  ~InterfaceEndpointClient();

  // Sends `message` (no reply); false once the pipe is closed.
  bool Accept(Message* message);
  // Sends a request with the next request id; `responder` gets the reply.
  bool AcceptWithResponder(Message* message,
                           std::unique_ptr<MessageReceiver> responder);

  void set_disconnect_handler(base::OnceClosure handler) {
    disconnect_handler_ = std::move(handler);
  }
  bool encountered_error() const { return encountered_error_; }
  const InterfaceInfo& info() const { return info_; }
  base::WeakPtr<InterfaceEndpointClient> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

 private:
  void OnRead(std::vector<uint8_t> bytes);
  void OnPeerClosed();
  // Reports `error` for `message` and closes.
  void Refuse(uint32_t method,
              bool is_response,
              internal::ValidationError error);
  void Close();

  ScopedMessagePipeHandle handle_;
  const InterfaceInfo& info_;
  MessageReceiver* const stub_;
  std::map<uint64_t, std::unique_ptr<MessageReceiver>> responders_;
  uint64_t next_request_id_ = 1;
  base::OnceClosure disconnect_handler_;
  bool encountered_error_ = false;
  base::WeakPtrFactory<InterfaceEndpointClient> weak_factory_{this};
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_INTERFACE_ENDPOINT_CLIENT_H_
