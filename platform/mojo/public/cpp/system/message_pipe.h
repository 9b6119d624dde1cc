#ifndef MOJO_PUBLIC_CPP_SYSTEM_MESSAGE_PIPE_H_
#define MOJO_PUBLIC_CPP_SYSTEM_MESSAGE_PIPE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/single_thread_task_runner.h"

namespace mojo {

namespace internal {
struct PipeEndpoint;
}  // namespace internal

// One end of an in-process message pipe. Bytes written at one end arrive
// at the other as tasks on the runner its reader was bound to, in order;
// closing an end posts a disconnect to the reader of the other. Bytes
// written before a reader is bound wait for it. Move-only; destroying the
// handle closes its end.
class ScopedMessagePipeHandle {
 public:
  using ReadCallback =
      base::RepeatingCallback<void(std::vector<uint8_t> bytes)>;

  ScopedMessagePipeHandle();
  ScopedMessagePipeHandle(ScopedMessagePipeHandle&& other);
  ScopedMessagePipeHandle& operator=(ScopedMessagePipeHandle&& other);
  ~ScopedMessagePipeHandle();

  bool is_valid() const { return endpoint_ != nullptr; }
  // Whether the other end is still open.
  bool PeerIsOpen() const;

  // Queues `bytes` for the other end; false when either end is closed.
  bool WriteMessage(std::vector<uint8_t> bytes);
  // Delivers what arrives from now on (and what waits) to `on_read`, and
  // the other end's close to `on_disconnect`, as tasks on `runner`. Tasks
  // of a runner that refuses posts are lost, as a gone frame's are.
  void StartReading(scoped_refptr<base::SingleThreadTaskRunner> runner,
                    ReadCallback on_read,
                    base::OnceClosure on_disconnect);
  void reset();

 private:
  friend class MessagePipe;
  explicit ScopedMessagePipeHandle(
      std::shared_ptr<internal::PipeEndpoint> endpoint);

  std::shared_ptr<internal::PipeEndpoint> endpoint_;
};

// A new pipe: bytes written to `handle0` arrive at `handle1` and back.
class MessagePipe {
 public:
  MessagePipe();
  ScopedMessagePipeHandle handle0;
  ScopedMessagePipeHandle handle1;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_MESSAGE_PIPE_H_
