#include "mojo/public/cpp/bindings/lib/validation_context.h"

namespace mojo::internal {

std::optional<StructHeader>
ValidationContext::ValidateStructHeaderAndClaimMemory(size_t offset) {
  if (offset % kAlignment != 0 || offset < claimed_end_ ||
      !IsValidRange(offset, kStructHeaderSize)) {
    return std::nullopt;
  }
  StructHeader header;
  header.num_bytes = ReadScalar<uint32_t>(data_, offset);
  header.version = ReadScalar<uint32_t>(data_, offset + 4);
  if (header.num_bytes < kStructHeaderSize ||
      header.num_bytes % kAlignment != 0 ||
      !IsValidRange(offset, header.num_bytes)) {
    return std::nullopt;
  }
  claimed_end_ = offset + header.num_bytes;
  return header;
}

// static
bool ValidationContext::ValidateStructVersion(
    const StructHeader& header,
    std::span<const StructVersionSize> known) {
  // The newest known version not newer than the header's.
  for (size_t i = known.size(); i-- > 0;) {
    if (known[i].version > header.version)
      continue;
    if (known[i].version == header.version)
      return header.num_bytes == known[i].num_bytes;
    return header.num_bytes >= known[i].num_bytes;
  }
  return false;
}

}  // namespace mojo::internal
