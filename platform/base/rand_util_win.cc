/*
 * Fills a buffer from the Windows system generator, checking each call.
 */
#include "base/rand_util.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <limits>

#include "base/check.h"

namespace base {

void RandBytes(void* output, size_t length) {
  uint8_t* out = static_cast<uint8_t*>(output);
  while (length > 0) {
    // ULONG is 32 bits: a 5 GiB length goes out as 4294967295 bytes, then the other 1073741825.
    const ULONG chunk = static_cast<ULONG>(
        std::min<size_t>(length, std::numeric_limits<ULONG>::max()));
    const NTSTATUS status =
        BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    CHECK(BCRYPT_SUCCESS(status));
    out += chunk;
    length -= chunk;
  }
}

}  // namespace base
