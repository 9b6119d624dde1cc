#ifndef BASE_RAND_UTIL_H_
#define BASE_RAND_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/containers/span.h"

namespace base {

// Fills `output` with bytes from the operating system's cryptographically
// secure generator. If the generator fails the process stops: callers never
// get predictable bytes.
void RandBytes(span<uint8_t> output);
void RandBytes(void* output, size_t length);

// Returns `length` random bytes as a string.
std::string RandBytesAsString(size_t length);

}  // namespace base

#endif  // BASE_RAND_UTIL_H_
