/*
 * Builds outgoing messages and reads header fields at fixed byte offsets. The header constructor
 * must allocate first, so that the header sits at offset 0; parameters and strings are then
 * appended to the same buffer and linked by relative pointers.
 */
#include "mojo/public/cpp/bindings/message.h"

#include <cstring>
#include <utility>

#include "base/check.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"

namespace mojo {

Message::Message() = default;

Message::Message(uint32_t name, uint32_t flags, uint64_t request_id) {
  size_t offset = buffer_.AllocateStruct(kMessageHeaderSize, 0);
  DCHECK_EQ(offset, 0u);
  // The first 8 bytes hold the struct's size and version, so the fields start at 8: name, flags at
  // 12, request id at 16, ending at 24.
  internal::WriteScalar<uint32_t>(buffer_.data(), 8, name);
  internal::WriteScalar<uint32_t>(buffer_.data(), 12, flags);
  internal::WriteScalar<uint64_t>(buffer_.data(), 16, request_id);
}

Message::Message(std::vector<uint8_t> bytes) {
  buffer_.Adopt(std::move(bytes));
}

Message::Message(Message&&) = default;
Message& Message::operator=(Message&&) = default;
Message::~Message() = default;

uint32_t Message::name() const {
  DCHECK_GE(size(), kMessageHeaderSize);
  return internal::ReadScalar<uint32_t>(data(), 8);
}

uint32_t Message::flags() const {
  DCHECK_GE(size(), kMessageHeaderSize);
  return internal::ReadScalar<uint32_t>(data(), 12);
}

uint64_t Message::request_id() const {
  DCHECK_GE(size(), kMessageHeaderSize);
  return internal::ReadScalar<uint64_t>(data(), 16);
}

void Message::set_request_id(uint64_t request_id) {
  DCHECK_GE(size(), kMessageHeaderSize);
  internal::WriteScalar<uint64_t>(buffer_.data(), 16, request_id);
}

namespace internal {

void EncodePointer(Buffer* buffer, size_t field_offset, size_t target_offset) {
  // The target must lie strictly after the field, since a stored 0 decodes as null. A field at 24
  // with its target at 40 stores 16.
  DCHECK_GT(target_offset, field_offset);
  WriteScalar<uint64_t>(buffer->data(), field_offset,
                        static_cast<uint64_t>(target_offset - field_offset));
}

void EncodeString(Buffer* buffer,
                  size_t field_offset,
                  const char* utf8,
                  size_t length) {
  // The size counts the header but no padding: "abc" is written with size 11 and count 3.
  size_t array = buffer->Allocate(kArrayHeaderSize + length);
  WriteScalar<uint32_t>(buffer->data(), array,
                        static_cast<uint32_t>(kArrayHeaderSize + length));
  WriteScalar<uint32_t>(buffer->data(), array + 4,
                        static_cast<uint32_t>(length));
  // An empty string may come with a null `utf8`, which memcpy must not be given even for zero
  // bytes.
  if (length)
    std::memcpy(buffer->data() + array + kArrayHeaderSize, utf8, length);
  EncodePointer(buffer, field_offset, array);
}

}  // namespace internal

}  // namespace mojo
