#include "base/rand_util.h"

namespace base {

// RandBytes(void*, size_t) lives in rand_util_win.cc / rand_util_posix.cc.

void RandBytes(span<uint8_t> output) {
  RandBytes(output.data(), output.size());
}

std::string RandBytesAsString(size_t length) {
  std::string result(length, '\0');
  RandBytes(result.data(), result.size());
  return result;
}

}  // namespace base
