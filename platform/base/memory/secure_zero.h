#ifndef BASE_MEMORY_SECURE_ZERO_H_
#define BASE_MEMORY_SECURE_ZERO_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/containers/span.h"

namespace base {

// Overwrites `size` bytes at `data` with zeros in a way the compiler may not
// drop, even when the memory is about to be freed or go out of scope. Use it
// for keys, tokens and anything decoded from them. `data` may be null when
// `size` is 0.
void SecureZeroBuffer(void* data, size_t size);

// Zeros the characters; the size stays the same.
inline void SecureZeroBuffer(std::string& s) {
  SecureZeroBuffer(s.data(), s.size());
}

inline void SecureZeroBuffer(std::vector<uint8_t>& v) {
  SecureZeroBuffer(v.data(), v.size());
}

template <size_t N>
void SecureZeroBuffer(std::array<uint8_t, N>& a) {
  SecureZeroBuffer(a.data(), a.size());
}

template <size_t Extent>
void SecureZeroBuffer(span<uint8_t, Extent> s) {
  SecureZeroBuffer(s.data(), s.size());
}

}  // namespace base

#endif  // BASE_MEMORY_SECURE_ZERO_H_
