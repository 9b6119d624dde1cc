#ifndef MOJO_PUBLIC_CPP_BINDINGS_MESSAGE_H_
#define MOJO_PUBLIC_CPP_BINDINGS_MESSAGE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "mojo/public/cpp/bindings/lib/buffer.h"

namespace mojo {

// Every message opens with a 24-byte header struct (version 0): the method
// number as its name, flags, and the request id that pairs a reply with
// its request. The parameters struct follows at kMessageHeaderSize.
inline constexpr size_t kMessageHeaderSize = 24;
inline constexpr uint32_t kMessageExpectsResponse = 1u << 0;
inline constexpr uint32_t kMessageIsResponse = 1u << 1;

class Message {
 public:
  // An empty message (no bytes).
  Message();
  // A new outgoing message with its header written; the parameters are
  // allocated next in payload_buffer().
  Message(uint32_t name, uint32_t flags, uint64_t request_id);
  // A received message, unchecked.
  explicit Message(std::vector<uint8_t> bytes);
  Message(Message&&);
  Message& operator=(Message&&);
  ~Message();

  const uint8_t* data() const { return buffer_.data(); }
  size_t size() const { return buffer_.size(); }
  std::vector<uint8_t> TakeBytes() { return buffer_.Take(); }

  // Header fields; the header must have been checked (or written here).
  uint32_t name() const;
  uint32_t flags() const;
  uint64_t request_id() const;
  void set_request_id(uint64_t request_id);
  bool has_flag(uint32_t flag) const { return (flags() & flag) != 0; }

  internal::Buffer* payload_buffer() { return &buffer_; }

 private:
  internal::Buffer buffer_;
};

// Takes a message: a stub dispatching a request, or a reply forwarder.
// False means the message could not be used (deserialization failed).
class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  virtual bool Accept(Message* message) = 0;
};

// Reports that the message being handled came from a peer that broke the
// interface's contract: the process's error handler gets `error` (see
// mojo/public/cpp/system/functions.h); without one it is logged.
void ReportBadMessage(std::string_view error);

namespace internal {

// Stores the relative pointer from `field_offset` to `target_offset`.
void EncodePointer(Buffer* buffer, size_t field_offset, size_t target_offset);

// Writes `utf8` as a string (an array of bytes) and points the field at
// `field_offset` to it.
void EncodeString(Buffer* buffer,
                  size_t field_offset,
                  const char* utf8,
                  size_t length);

}  // namespace internal

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_MESSAGE_H_
