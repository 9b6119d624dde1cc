/*
 * Creates a pipe, keeps one end for calling and hands out the other for an implementation to bind.
 * The client owns the kept end and the proxy works through a raw pointer to that client, so both
 * are made together and the proxy must go first. After reset() the object can be bound again.
 */
#ifndef MOJO_PUBLIC_CPP_BINDINGS_REMOTE_H_
#define MOJO_PUBLIC_CPP_BINDINGS_REMOTE_H_

#include <memory>
#include <utility>

#include "base/check.h"
#include "mojo/public/cpp/bindings/interface_endpoint_client.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"

namespace mojo {

// The calling end of an interface: its proxy serializes calls onto the
// pipe. Unbound until BindNewPipeAndPassReceiver; reset unbinds it and
// drops the waiting replies without running them.
template <typename Interface>
class Remote {
 public:
  Remote() = default;
  Remote(const Remote&) = delete;
  Remote& operator=(const Remote&) = delete;
  ~Remote() = default;

  bool is_bound() const { return client_ != nullptr; }
  bool is_connected() const { return client_ && !client_->encountered_error(); }

  PendingReceiver<Interface> BindNewPipeAndPassReceiver(
      scoped_refptr<base::SingleThreadTaskRunner> runner) {
    DCHECK(!is_bound());
    MessagePipe pipe;
    // No stub is passed, unlike in Receiver, as this end has no implementation to dispatch
    // requests to.
    client_ = std::make_unique<InterfaceEndpointClient>(
        std::move(pipe.handle0), Interface::kInfo, nullptr, std::move(runner));
    proxy_ = std::make_unique<typename Interface::Proxy_>(client_.get());
    return PendingReceiver<Interface>(std::move(pipe.handle1));
  }

  void set_disconnect_handler(base::OnceClosure handler) {
    DCHECK(is_bound());
    client_->set_disconnect_handler(std::move(handler));
  }

  void reset() {
    proxy_.reset();
    client_.reset();
  }

  typename Interface::Proxy_* get() const { return proxy_.get(); }
  typename Interface::Proxy_* operator->() const {
    DCHECK(is_bound());
    return proxy_.get();
  }

 private:
  std::unique_ptr<InterfaceEndpointClient> client_;
  // Declared after client_ so that it is destroyed before the client it points to.
  std::unique_ptr<typename Interface::Proxy_> proxy_;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_REMOTE_H_
