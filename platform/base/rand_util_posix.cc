#include "base/rand_util.h"

#include <errno.h>
#include <sys/random.h>
#include <sys/types.h>

#include "base/check.h"

namespace base {

void RandBytes(void* output, size_t length) {
  uint8_t* out = static_cast<uint8_t*>(output);
  while (length > 0) {
    // Large requests may be served in parts; interrupted calls are retried.
    const ssize_t n = getrandom(out, length, 0);
    if (n < 0 && errno == EINTR)
      continue;
    CHECK(n > 0);
    out += n;
    length -= static_cast<size_t>(n);
  }
}

}  // namespace base
