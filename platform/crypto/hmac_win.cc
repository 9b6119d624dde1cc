#include "crypto/hmac.h"

#include "base/memory/secure_zero.h"
#include "crypto/cng_hash_win.h"

namespace crypto {

std::optional<std::array<uint8_t, HMAC::kSha256Length>> HmacSha256(
    base::span<const uint8_t> key,
    base::span<const uint8_t> data) {
  static const BCRYPT_ALG_HANDLE provider = internal::OpenProvider(
      BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);

  // HMAC pads the key with zeros to the block size, so an empty key and a
  // single zero byte are the same key; CNG is given the byte.
  const uint8_t zero = 0;
  base::span<const uint8_t> secret =
      key.empty() ? base::span<const uint8_t>(&zero, 1) : key;

  std::optional<std::array<uint8_t, HMAC::kSha256Length>> digest(std::in_place);
  if (!internal::CngHash(provider, secret, data, *digest)) {
    base::SecureZeroBuffer(*digest);
    return std::nullopt;
  }
  return digest;
}

}  // namespace crypto
