#ifndef MOJO_PUBLIC_CPP_BINDINGS_RECEIVER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_RECEIVER_H_

#include <memory>
#include <utility>

#include "base/check.h"
#include "mojo/public/cpp/bindings/interface_endpoint_client.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"

namespace mojo {

// The implementing end of an interface: its stub checks and dispatches the
// requests that arrive to `impl`, which outlives the receiver.
template <typename Interface>
class Receiver {
 public:
  explicit Receiver(Interface* impl) : impl_(impl) {}
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() = default;

  bool is_bound() const { return client_ != nullptr; }

  void Bind(PendingReceiver<Interface> receiver,
            scoped_refptr<base::SingleThreadTaskRunner> runner) {
    DCHECK(!is_bound());
    stub_ = std::make_unique<typename Interface::Stub_>(impl_);
    client_ = std::make_unique<InterfaceEndpointClient>(
        receiver.PassPipe(), Interface::kInfo, stub_.get(), std::move(runner));
    stub_->set_client(client_.get());
  }

  void set_disconnect_handler(base::OnceClosure handler) {
    DCHECK(is_bound());
    client_->set_disconnect_handler(std::move(handler));
  }

  // Closes the pipe; the remote end sees a disconnect.
  void reset() {
    client_.reset();
    stub_.reset();
  }

 private:
  Interface* const impl_;
  std::unique_ptr<typename Interface::Stub_> stub_;
  std::unique_ptr<InterfaceEndpointClient> client_;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_RECEIVER_H_
