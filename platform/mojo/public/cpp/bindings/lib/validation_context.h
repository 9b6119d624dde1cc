#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_CONTEXT_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_CONTEXT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "mojo/public/cpp/bindings/lib/bindings_internal.h"

namespace mojo::internal {

// The size a struct has at one version of its declaration.
struct StructVersionSize {
  uint32_t version;
  uint32_t num_bytes;
};

// Checks a received message before anything reads it: every range lies in
// the message, struct headers are sound and each struct is as large as its
// version requires. Memory is claimed front to back, so no two objects of
// one message overlap.
class ValidationContext {
 public:
  ValidationContext(const uint8_t* data, size_t size)
      : data_(data), size_(size) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

  bool IsValidRange(size_t offset, size_t size) const {
    return offset <= size_ && size <= size_ - offset;
  }

  // Reads the struct header at `offset` and claims the struct's bytes:
  // fails when the header or the struct leaves the message, overlaps what
  // was claimed before, is not 8-byte aligned or is smaller than a header.
  std::optional<StructHeader> ValidateStructHeaderAndClaimMemory(size_t offset);

  // Whether `header` fits the known sizes (ascending versions): a known
  // version must have exactly its size, any other at least the size of the
  // newest known version before it.
  static bool ValidateStructVersion(const StructHeader& header,
                                    std::span<const StructVersionSize> known);

 private:
  const uint8_t* const data_;
  const size_t size_;
  size_t claimed_end_ = 0;
};

}  // namespace mojo::internal

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_CONTEXT_H_
