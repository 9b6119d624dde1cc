/*
 * Runs one end of a message pipe. Outgoing requests that want a reply get an id, under which their
 * responder waits. OnRead checks each incoming message in stages (struct header, flags, request
 * id, parameters) and then passes it to the waiting responder or to the stub. A failed check goes
 * through Refuse to Close, where the peer's closing also ends, and after that sends return false.
 */
#include "mojo/public/cpp/bindings/interface_endpoint_client.h"

#include <utility>

#include "base/functional/bind.h"

namespace mojo {

using internal::ValidationError;

// `info` is kept by reference and `stub` as a plain pointer, so both must outlive the client. A
// null stub is allowed: incoming requests are then refused as unknown methods.
InterfaceEndpointClient::InterfaceEndpointClient(
    ScopedMessagePipeHandle handle,
    const InterfaceInfo& info,
    MessageReceiver* stub,
    scoped_refptr<base::SingleThreadTaskRunner> runner)
    : handle_(std::move(handle)), info_(info), stub_(stub) {
  // Bound weakly, so a read or close callback that runs after the client is destroyed does
  // nothing.
  base::WeakPtr<InterfaceEndpointClient> weak = weak_factory_.GetWeakPtr();
  handle_.StartReading(
      std::move(runner),
      base::BindRepeating(&InterfaceEndpointClient::OnRead, weak),
      base::BindOnce(&InterfaceEndpointClient::OnPeerClosed, weak));
}

// Waiting responders are dropped, but the disconnect handler does not run.
InterfaceEndpointClient::~InterfaceEndpointClient() = default;

bool InterfaceEndpointClient::Accept(Message* message) {
  if (encountered_error_)
    return false;
  return handle_.WriteMessage(message->TakeBytes());
}

bool InterfaceEndpointClient::AcceptWithResponder(
    Message* message,
    std::unique_ptr<MessageReceiver> responder) {
  if (encountered_error_)
    return false;
  // Ids start at 1, which leaves 0 to mean "no id"; OnRead refuses a reply or a reply-wanting
  // request that carries 0.
  uint64_t request_id = next_request_id_++;
  message->set_request_id(request_id);
  if (!handle_.WriteMessage(message->TakeBytes()))
    return false;
  // Stored only once the write succeeded; after a failed write the responder is destroyed on
  // return and never called.
  responders_[request_id] = std::move(responder);
  return true;
}

void InterfaceEndpointClient::OnRead(std::vector<uint8_t> bytes) {
  Message message(std::move(bytes));
  internal::ValidationContext context(message.data(), message.size());
  internal::StructHeader header;
  ValidationError error = context.ClaimStruct(0, &header);
  if (error == ValidationError::kNone &&
      (header.num_bytes != kMessageHeaderSize || header.version != 0)) {
    error = ValidationError::kUnexpectedStructHeader;
  }
  if (error != ValidationError::kNone) {
    // The header itself failed, so its method number is not read and 0 is reported.
    Refuse(0, false, error);
    return;
  }
  const uint32_t method = message.name();
  const bool is_response = message.has_flag(kMessageIsResponse);
  const bool expects_response = message.has_flag(kMessageExpectsResponse);
  // Refuses any flag bit other than these two, and also both at once, since a message can't be a
  // reply and ask for one.
  if ((message.flags() & ~(kMessageIsResponse | kMessageExpectsResponse)) ||
      (is_response && expects_response)) {
    Refuse(method, is_response, ValidationError::kMessageHeaderInvalidFlags);
    return;
  }
  if ((is_response || expects_response) && message.request_id() == 0) {
    Refuse(method, is_response,
           ValidationError::kMessageHeaderMissingRequestId);
    return;
  }
  if (is_response) {
    auto it = responders_.find(message.request_id());
    if (it == responders_.end()) {
      // A reply nobody asked for is the peer's fault.
      Refuse(method, true, ValidationError::kMessageHeaderInvalidFlags);
      return;
    }
    error = info_.validate_response(message, &context);
    if (error != ValidationError::kNone) {
      Refuse(method, true, error);
      return;
    }
    // Taken out of the map before it runs, so each responder gets at most one reply and a repeated
    // id is refused above.
    std::unique_ptr<MessageReceiver> responder = std::move(it->second);
    responders_.erase(it);
    if (!responder->Accept(&message))
      Refuse(method, true, ValidationError::kDeserializationFailed);
    return;
  }
  error = info_.validate_request(message, &context);
  // Checked after validation, so a malformed request reports its own error even when there is no
  // stub.
  if (error == ValidationError::kNone && !stub_)
    error = ValidationError::kMessageHeaderUnknownMethod;
  if (error != ValidationError::kNone) {
    Refuse(method, false, error);
    return;
  }
  if (!stub_->Accept(&message))
    Refuse(method, false, ValidationError::kDeserializationFailed);
}

void InterfaceEndpointClient::Refuse(uint32_t method,
                                     bool is_response,
                                     ValidationError error) {
  internal::ReportValidationError({info_.name, method, is_response, error});
  Close();
}

void InterfaceEndpointClient::OnPeerClosed() {
  Close();
}

void InterfaceEndpointClient::Close() {
  if (encountered_error_)
    return;
  // Set before anything is torn down, so a nested call to Close returns at once and the handler
  // runs at most once.
  encountered_error_ = true;
  handle_.reset();
  responders_.clear();
  if (disconnect_handler_)
    std::move(disconnect_handler_).Run();
}

}  // namespace mojo
