#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_CONTEXT_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_VALIDATION_CONTEXT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/validation_errors.h"

namespace mojo::internal {

// The size a struct has at one version of its declaration.
struct StructVersionSize {
  uint32_t version;
  uint32_t num_bytes;
};

// The 8 bytes that open every serialized array: its size in bytes, this
// header included, and its number of elements.
struct ArrayHeader {
  uint32_t num_bytes = 0;
  uint32_t num_elements = 0;
};
inline constexpr size_t kArrayHeaderSize = 8;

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

  // The same, telling why it fails.
  ValidationError ClaimStruct(size_t offset, StructHeader* header);

  // Decodes the relative pointer stored at `field_offset` into
  // `*target` (nullopt for a null pointer). Fails on a null pointer that
  // is not `nullable`, on a target outside the message or before memory
  // already claimed (objects follow their pointers in order), and on a
  // misaligned target.
  ValidationError DecodePointer(size_t field_offset,
                                bool nullable,
                                std::optional<size_t>* target);

  // Reads the array header at `offset` and claims the array: its declared
  // size must hold `num_elements` elements of `element_size` bytes and lie
  // in the message.
  ValidationError ClaimArray(size_t offset,
                             size_t element_size,
                             ArrayHeader* header);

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
