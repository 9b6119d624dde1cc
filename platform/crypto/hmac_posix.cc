#include "crypto/hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>

namespace crypto {

std::optional<std::array<uint8_t, HMAC::kSha256Length>> HmacSha256(
    base::span<const uint8_t> key,
    base::span<const uint8_t> data) {
  if (key.size() > static_cast<size_t>(INT_MAX))
    return std::nullopt;
  // HMAC pads the key with zeros to the block size, so an empty key and a
  // single zero byte are the same key. Passing the byte keeps OpenSSL away
  // from its "no key given" path.
  static constexpr uint8_t kZero = 0;
  const uint8_t* key_data = key.empty() ? &kZero : key.data();
  const int key_length = key.empty() ? 1 : static_cast<int>(key.size());
  const uint8_t* input = data.empty() ? &kZero : data.data();

  std::optional<std::array<uint8_t, HMAC::kSha256Length>> digest(std::in_place);
  unsigned int digest_length = 0;
  if (!::HMAC(EVP_sha256(), key_data, key_length, input, data.size(),
              digest->data(), &digest_length) ||
      digest_length != HMAC::kSha256Length) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace crypto
