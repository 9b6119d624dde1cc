/*
 * Carries messages between two endpoints in one process. Each handle owns its endpoint and reaches
 * the other through a weak pointer. A write posts a task to the peer's runner, or queues the bytes
 * until the peer calls StartReading, which posts them in order. Closing an end posts a disconnect
 * the same way, so it arrives after the messages sent before it.
 */
#include "mojo/public/cpp/system/message_pipe.h"

#include <deque>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"

namespace mojo {

namespace internal {

struct PipeEndpoint {
  bool closed = false;
  // Weak, because two strong links would keep both endpoints alive forever.
  std::weak_ptr<PipeEndpoint> peer;
  // Null until StartReading; writers and reset() test it to choose between posting and leaving
  // things for later.
  scoped_refptr<base::SingleThreadTaskRunner> runner;
  ScopedMessagePipeHandle::ReadCallback on_read;
  base::OnceClosure on_disconnect;
  // What arrived before a reader was bound.
  std::deque<std::vector<uint8_t>> waiting;
  bool peer_closed_before_reading = false;
};

namespace {

// Runs on the reader's runner; the reader may have closed meanwhile.
void Deliver(std::weak_ptr<PipeEndpoint> weak, std::vector<uint8_t> bytes) {
  // The strong reference keeps the endpoint alive if the callback drops its handle.
  std::shared_ptr<PipeEndpoint> endpoint = weak.lock();
  if (!endpoint || endpoint->closed || !endpoint->on_read)
    return;
  endpoint->on_read.Run(std::move(bytes));
}

void DeliverDisconnect(std::weak_ptr<PipeEndpoint> weak) {
  std::shared_ptr<PipeEndpoint> endpoint = weak.lock();
  if (!endpoint || endpoint->closed || !endpoint->on_disconnect)
    return;
  // Moving the closure out leaves it null, so a further notice does nothing.
  std::move(endpoint->on_disconnect).Run();
}

}  // namespace

}  // namespace internal

using internal::PipeEndpoint;

ScopedMessagePipeHandle::ScopedMessagePipeHandle() = default;
ScopedMessagePipeHandle::ScopedMessagePipeHandle(
    std::shared_ptr<PipeEndpoint> endpoint)
    : endpoint_(std::move(endpoint)) {}
ScopedMessagePipeHandle::ScopedMessagePipeHandle(
    ScopedMessagePipeHandle&& other)
    : endpoint_(std::move(other.endpoint_)) {}

ScopedMessagePipeHandle& ScopedMessagePipeHandle::operator=(
    ScopedMessagePipeHandle&& other) {
  // Without this test, a self-move would close the handle's own endpoint.
  if (this != &other) {
    reset();
    endpoint_ = std::move(other.endpoint_);
  }
  return *this;
}

ScopedMessagePipeHandle::~ScopedMessagePipeHandle() {
  reset();
}

bool ScopedMessagePipeHandle::PeerIsOpen() const {
  if (!endpoint_)
    return false;
  std::shared_ptr<PipeEndpoint> peer = endpoint_->peer.lock();
  return peer && !peer->closed;
}

bool ScopedMessagePipeHandle::WriteMessage(std::vector<uint8_t> bytes) {
  if (!endpoint_ || endpoint_->closed)
    return false;
  std::shared_ptr<PipeEndpoint> peer = endpoint_->peer.lock();
  if (!peer || peer->closed)
    return false;
  if (!peer->runner) {
    peer->waiting.push_back(std::move(bytes));
    return true;
  }
  peer->runner->PostTask(
      FROM_HERE,
      base::BindOnce(&internal::Deliver, std::weak_ptr<PipeEndpoint>(peer),
                     std::move(bytes)));
  // True means posted or queued, not read: the peer may still close before the task runs.
  return true;
}

void ScopedMessagePipeHandle::StartReading(
    scoped_refptr<base::SingleThreadTaskRunner> runner,
    ReadCallback on_read,
    base::OnceClosure on_disconnect) {
  if (!endpoint_)
    return;
  endpoint_->runner = std::move(runner);
  endpoint_->on_read = std::move(on_read);
  endpoint_->on_disconnect = std::move(on_disconnect);
  std::weak_ptr<PipeEndpoint> weak(endpoint_);
  // The queue is emptied before the check for a closed peer, so a reader bound late still gets the
  // messages before the disconnect.
  while (!endpoint_->waiting.empty()) {
    endpoint_->runner->PostTask(
        FROM_HERE, base::BindOnce(&internal::Deliver, weak,
                                  std::move(endpoint_->waiting.front())));
    endpoint_->waiting.pop_front();
  }
  std::shared_ptr<PipeEndpoint> peer = endpoint_->peer.lock();
  if (endpoint_->peer_closed_before_reading || !peer || peer->closed) {
    endpoint_->runner->PostTask(
        FROM_HERE, base::BindOnce(&internal::DeliverDisconnect, weak));
  }
}

void ScopedMessagePipeHandle::reset() {
  if (!endpoint_)
    return;
  // Taking the endpoint out first makes the handle empty, so a nested reset() from the callbacks
  // destroyed below returns at once.
  std::shared_ptr<PipeEndpoint> endpoint = std::move(endpoint_);
  endpoint->closed = true;
  endpoint->on_read.Reset();
  endpoint->on_disconnect.Reset();
  std::shared_ptr<PipeEndpoint> peer = endpoint->peer.lock();
  if (!peer || peer->closed)
    return;
  if (!peer->runner) {
    // There is no runner to post to yet, so StartReading delivers the notice.
    peer->peer_closed_before_reading = true;
    return;
  }
  peer->runner->PostTask(FROM_HERE,
                         base::BindOnce(&internal::DeliverDisconnect,
                                        std::weak_ptr<PipeEndpoint>(peer)));
}

MessagePipe::MessagePipe() {
  auto a = std::make_shared<PipeEndpoint>();
  auto b = std::make_shared<PipeEndpoint>();
  a->peer = b;
  b->peer = a;
  // Moving the pointers in leaves each handle as the sole owner of its endpoint.
  handle0 = ScopedMessagePipeHandle(std::move(a));
  handle1 = ScopedMessagePipeHandle(std::move(b));
}

}  // namespace mojo
