/*
 * Replaces the reading and writing threads with counters and a list of frames held by the
 * controller. The factory links both ways: each I/O object gets a weak pointer to the controller,
 * and the controller remembers the transport the factory was last called for. The test then calls
 * DeliverChunk and CompleteWrite to drive that transport synchronously.
 */
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_fake_stdio_io.h"

#include <memory>
#include <utility>

#include "base/functional/bind.h"

namespace kestrel_mcp {

class FakeStdioIoController::FakeStdioIo : public StdioIo {
 public:
  explicit FakeStdioIo(base::WeakPtr<FakeStdioIoController> controller)
      : controller_(std::move(controller)) {}
  ~FakeStdioIo() override = default;

  bool Start() override {
    // Once the controller is gone, starting fails and the other calls do nothing.
    if (!controller_) {
      return false;
    }
    ++controller_->starts_;
    return controller_->start_result_;
  }
  void AcknowledgeChunk() override {
    if (controller_) {
      ++controller_->acknowledgements_;
    }
  }
  void PostFrame(std::string frame) override {
    if (controller_) {
      controller_->write_pending_ = true;
      // The length is read before the move below empties the string; CompleteWrite reports it
      // later.
      controller_->pending_length_ = frame.size();
      controller_->frames_.push_back(std::move(frame));
    }
  }
  void Stop() override {
    if (controller_) {
      ++controller_->stops_;
      controller_->write_pending_ = false;
    }
  }

 private:
  base::WeakPtr<FakeStdioIoController> controller_;
};

FakeStdioIoController::FakeStdioIoController() = default;
FakeStdioIoController::~FakeStdioIoController() = default;

StdioTransport::IoFactory FakeStdioIoController::MakeFactory() {
  return base::BindRepeating(
      [](base::WeakPtr<FakeStdioIoController> controller,
         base::WeakPtr<StdioTransport> transport,
         scoped_refptr<base::SingleThreadTaskRunner>)
          -> std::unique_ptr<StdioIo> {
        // A later call of the factory replaces the transport that DeliverChunk and CompleteWrite
        // reach.
        if (controller) {
          controller->transport_ = transport;
        }
        return std::make_unique<FakeStdioIo>(controller);
      },
      weak_factory_.GetWeakPtr());
}

void FakeStdioIoController::DeliverChunk(std::string chunk) {
  if (StdioTransport* transport = transport_.get()) {
    transport->OnStdinChunk(std::move(chunk));
  }
}

void FakeStdioIoController::CompleteWrite(bool success) {
  // Cleared before the transport is told, because OnWriteDone may post the next frame, which sets
  // it again.
  write_pending_ = false;
  if (StdioTransport* transport = transport_.get()) {
    transport->OnWriteDone(success, pending_length_);
  }
}

}  // namespace kestrel_mcp
