/*
 * Appends zeroed, aligned blocks to one byte vector and returns offsets, since growth may move the
 * bytes.
 */
#include "mojo/public/cpp/bindings/lib/buffer.h"

#include "base/check.h"

namespace mojo::internal {

size_t Buffer::Allocate(size_t size) {
  size_t offset = data_.size();
  DCHECK_EQ(offset % kAlignment, 0u);
  // A 12-byte request grows the buffer by 16.
  data_.resize(offset + Align(size), 0);
  return offset;
}

size_t Buffer::AllocateStruct(uint32_t num_bytes, uint32_t version) {
  DCHECK_GE(num_bytes, kStructHeaderSize);
  size_t offset = Allocate(num_bytes);
  WriteScalar<uint32_t>(data(), offset, num_bytes);
  WriteScalar<uint32_t>(data(), offset + 4, version);
  return offset;
}

}  // namespace mojo::internal
