#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_BUFFER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mojo/public/cpp/bindings/lib/bindings_internal.h"

namespace mojo::internal {

// A growing message buffer. Each allocation starts on an 8-byte boundary
// and is zero-filled; offsets stay valid as the buffer grows.
class Buffer {
 public:
  Buffer() = default;

  // Reserves `size` bytes (rounded up to 8) and returns their offset.
  size_t Allocate(size_t size);
  // Allocates a struct of `num_bytes` (its header included) and writes the
  // header.
  size_t AllocateStruct(uint32_t num_bytes, uint32_t version);

  uint8_t* data() { return data_.data(); }
  const uint8_t* data() const { return data_.data(); }
  size_t size() const { return data_.size(); }
  std::vector<uint8_t> Take() { return std::move(data_); }
  // Holds received bytes as they are; nothing is allocated after them.
  void Adopt(std::vector<uint8_t> bytes) { data_ = std::move(bytes); }

 private:
  std::vector<uint8_t> data_;
};

}  // namespace mojo::internal

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_BUFFER_H_
