/*
 * Checks serialized objects in place and moves one mark, claimed_end_, past each object it
 * accepts. A caller decodes a pointer field into an offset, then claims the struct or array found
 * there. Both steps refuse offsets below the mark, so objects must be claimed in ascending order.
 * A refused claim leaves the mark where it was.
 */
#include "mojo/public/cpp/bindings/lib/validation_context.h"

namespace mojo::internal {

std::optional<StructHeader>
ValidationContext::ValidateStructHeaderAndClaimMemory(size_t offset) {
  StructHeader header;
  if (ClaimStruct(offset, &header) != ValidationError::kNone)
    return std::nullopt;
  return header;
}

ValidationError ValidationContext::ClaimStruct(size_t offset,
                                               StructHeader* header) {
  if (offset % kAlignment != 0)
    return ValidationError::kMisalignedObject;
  if (offset < claimed_end_ || !IsValidRange(offset, kStructHeaderSize))
    return ValidationError::kIllegalMemoryRange;
  // These reads rely on the range check above; the struct's full size is checked only once it is
  // known.
  header->num_bytes = ReadScalar<uint32_t>(data_, offset);
  header->version = ReadScalar<uint32_t>(data_, offset + 4);
  if (header->num_bytes < kStructHeaderSize ||
      header->num_bytes % kAlignment != 0) {
    return ValidationError::kUnexpectedStructHeader;
  }
  if (!IsValidRange(offset, header->num_bytes))
    return ValidationError::kIllegalMemoryRange;
  claimed_end_ = offset + header->num_bytes;
  return ValidationError::kNone;
}

ValidationError ValidationContext::DecodePointer(
    size_t field_offset,
    bool nullable,
    std::optional<size_t>* target) {
  *target = std::nullopt;
  if (!IsValidRange(field_offset, 8))
    return ValidationError::kIllegalMemoryRange;
  uint64_t relative = ReadScalar<uint64_t>(data_, field_offset);
  if (relative == 0) {
    return nullable ? ValidationError::kNone
                    : ValidationError::kUnexpectedNullPointer;
  }
  // Testing `relative` alone first keeps the sum from wrapping: 2^64 - 8 stored at offset 16 would
  // add up to 8 and look like a target inside the message.
  if (relative >= size_ || field_offset + relative >= size_)
    return ValidationError::kIllegalPointer;
  size_t offset = field_offset + static_cast<size_t>(relative);
  if (offset % kAlignment != 0)
    return ValidationError::kMisalignedObject;
  if (offset < claimed_end_)
    return ValidationError::kIllegalMemoryRange;
  *target = offset;
  return ValidationError::kNone;
}

ValidationError ValidationContext::ClaimArray(size_t offset,
                                              size_t element_size,
                                              ArrayHeader* header) {
  if (offset % kAlignment != 0)
    return ValidationError::kMisalignedObject;
  if (offset < claimed_end_ || !IsValidRange(offset, kArrayHeaderSize))
    return ValidationError::kIllegalMemoryRange;
  header->num_bytes = ReadScalar<uint32_t>(data_, offset);
  header->num_elements = ReadScalar<uint32_t>(data_, offset + 4);
  // Computed in 64 bits because a 32-bit product could wrap: 0x20000001 elements of 8 bytes would
  // come to just 8.
  uint64_t needed = kArrayHeaderSize +
                    static_cast<uint64_t>(header->num_elements) * element_size;
  if (header->num_bytes < needed)
    return ValidationError::kUnexpectedArrayHeader;
  if (!IsValidRange(offset, header->num_bytes))
    return ValidationError::kIllegalMemoryRange;
  // The mark also covers the padding after the array, but stops at the end of a message that has
  // none there.
  claimed_end_ = offset + Align(header->num_bytes);
  if (claimed_end_ > size_)
    claimed_end_ = size_;
  return ValidationError::kNone;
}

// static
bool ValidationContext::ValidateStructVersion(
    const StructHeader& header,
    std::span<const StructVersionSize> known) {
  // The newest known version not newer than the header's.
  for (size_t i = known.size(); i-- > 0;) {
    // With known versions 0, 2 and 5, a header of version 3 skips 5 and is measured against 2.
    if (known[i].version > header.version)
      continue;
    if (known[i].version == header.version)
      return header.num_bytes == known[i].num_bytes;
    return header.num_bytes >= known[i].num_bytes;
  }
  // Reached when `known` is empty or starts above the header's version.
  return false;
}

}  // namespace mojo::internal
