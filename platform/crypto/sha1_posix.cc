/*
 * Computes SHA-1 in one call to OpenSSL's EVP interface.
 */
#include "crypto/sha1.h"

#include <openssl/evp.h>

namespace crypto {

std::optional<std::array<uint8_t, kSHA1Length>> SHA1Hash(
    base::span<const uint8_t> data) {
  // Gives empty input a valid address; the size passed stays zero, so this byte is never part of
  // the hash.
  static constexpr uint8_t kZero = 0;
  const uint8_t* input = data.empty() ? &kZero : data.data();
  std::optional<std::array<uint8_t, kSHA1Length>> digest(std::in_place);
  unsigned int digest_length = 0;
  if (!EVP_Digest(input, data.size(), digest->data(), &digest_length,
                  EVP_sha1(), nullptr) ||
      digest_length != kSHA1Length) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace crypto
