#ifndef CRYPTO_CNG_HASH_WIN_H_
#define CRYPTO_CNG_HASH_WIN_H_

#include <windows.h>

#include <bcrypt.h>

#include <cstdint>

#include "base/containers/span.h"

namespace crypto::internal {

// Opens the CNG provider of `algorithm` with `flags`; null when it cannot be
// opened. Callers open it once, into a function-local static, and keep it
// for the life of the process: CNG allows one algorithm handle to be used
// from many threads.
BCRYPT_ALG_HANDLE OpenProvider(LPCWSTR algorithm, ULONG flags);

// Hashes `data` with `provider` into `digest`, whose size must be the
// algorithm's digest length. For an HMAC provider `secret` is the key (CNG
// wants at least one byte); for a plain hash it is empty. The hash state is
// kept by CNG and wiped when it is destroyed. False on any CNG failure.
bool CngHash(BCRYPT_ALG_HANDLE provider,
             base::span<const uint8_t> secret,
             base::span<const uint8_t> data,
             base::span<uint8_t> digest);

}  // namespace crypto::internal

#endif  // CRYPTO_CNG_HASH_WIN_H_
