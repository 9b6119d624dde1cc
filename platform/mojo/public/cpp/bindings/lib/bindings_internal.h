#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_BINDINGS_INTERNAL_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_BINDINGS_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace mojo::internal {

// The 8 bytes that open every serialized struct: its size in bytes, this
// header included, and its version.
struct StructHeader {
  uint32_t num_bytes = 0;
  uint32_t version = 0;
};
inline constexpr size_t kStructHeaderSize = 8;
// Structs start and end on 8-byte boundaries.
inline constexpr size_t kAlignment = 8;

inline constexpr size_t Align(size_t size) {
  return (size + kAlignment - 1) & ~(kAlignment - 1);
}

// Little-endian scalars at a byte offset; the caller has checked the range.
template <typename T>
requires std::is_integral_v<T>
void WriteScalar(uint8_t* data, size_t offset, T value) {
  using U = std::make_unsigned_t<T>;
  U bits = static_cast<U>(value);
  for (size_t i = 0; i < sizeof(T); ++i)
    data[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <typename T>
requires std::is_integral_v<T> T ReadScalar(const uint8_t* data,
                                            size_t offset) {
  using U = std::make_unsigned_t<T>;
  U bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i)
    bits |= static_cast<U>(static_cast<U>(data[offset + i]) << (8 * i));
  return static_cast<T>(bits);
}

// Bools are packed as single bits, the first declared in bit 0.
inline void WriteBool(uint8_t* data, size_t offset, int bit, bool value) {
  uint8_t mask = static_cast<uint8_t>(1u << bit);
  data[offset] = value ? (data[offset] | mask) : (data[offset] & ~mask);
}

inline bool ReadBool(const uint8_t* data, size_t offset, int bit) {
  return (data[offset] >> bit) & 1u;
}

}  // namespace mojo::internal

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_BINDINGS_INTERNAL_H_
