/*
 * Computes SHA-1 through the shared CNG helper.
 */
#include "crypto/sha1.h"

#include "crypto/cng_hash_win.h"

namespace crypto {

std::optional<std::array<uint8_t, kSHA1Length>> SHA1Hash(
    base::span<const uint8_t> data) {
  // Opened on the first call and then kept, so a null from a failed open is kept too and not
  // retried.
  static const BCRYPT_ALG_HANDLE provider =
      internal::OpenProvider(BCRYPT_SHA1_ALGORITHM, 0);
  std::optional<std::array<uint8_t, kSHA1Length>> digest(std::in_place);
  if (!internal::CngHash(provider, {}, data, *digest)) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace crypto
