#ifndef MOJO_PUBLIC_CPP_BINDINGS_PENDING_RECEIVER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_PENDING_RECEIVER_H_

#include <string>
#include <utility>

#include "mojo/public/cpp/system/message_pipe.h"

namespace mojo {

// The receiving end of a new pipe, on its way to whoever implements
// `Interface`.
template <typename Interface>
class PendingReceiver {
 public:
  PendingReceiver() = default;
  explicit PendingReceiver(ScopedMessagePipeHandle pipe)
      : pipe_(std::move(pipe)) {}
  PendingReceiver(PendingReceiver&&) = default;
  PendingReceiver& operator=(PendingReceiver&&) = default;

  bool is_valid() const { return pipe_.is_valid(); }
  ScopedMessagePipeHandle PassPipe() { return std::move(pipe_); }

 private:
  ScopedMessagePipeHandle pipe_;
};

// A receiving end with the name of its interface, as a broker takes it.
class GenericPendingReceiver {
 public:
  GenericPendingReceiver() = default;
  template <typename Interface>
  GenericPendingReceiver(PendingReceiver<Interface> receiver)  // NOLINT
      : name_(Interface::Name_), pipe_(receiver.PassPipe()) {}
  GenericPendingReceiver(std::string name, ScopedMessagePipeHandle pipe)
      : name_(std::move(name)), pipe_(std::move(pipe)) {}
  GenericPendingReceiver(GenericPendingReceiver&&) = default;
  GenericPendingReceiver& operator=(GenericPendingReceiver&&) = default;

  const std::string& interface_name() const { return name_; }
  bool is_valid() const { return pipe_.is_valid(); }
  ScopedMessagePipeHandle PassPipe() { return std::move(pipe_); }

 private:
  std::string name_;
  ScopedMessagePipeHandle pipe_;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_PENDING_RECEIVER_H_
