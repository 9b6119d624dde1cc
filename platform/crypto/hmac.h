#ifndef CRYPTO_HMAC_H_
#define CRYPTO_HMAC_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/containers/span.h"

namespace crypto {

// Keyed message authentication with HMAC. Only SHA-256 is offered.
//
//   crypto::HMAC hmac(crypto::HMAC::SHA256);
//   if (!hmac.Init(key) || !hmac.Sign(data, digest)) ...
class HMAC {
 public:
  enum HashAlgorithm { SHA256 };

  static constexpr size_t kSha256Length = 32;

  explicit HMAC(HashAlgorithm hash_alg);
  HMAC(const HMAC&) = delete;
  HMAC& operator=(const HMAC&) = delete;
  // Zero-fills the copy of the key.
  ~HMAC();

  // The size of a full digest: 32 bytes for SHA-256.
  size_t DigestLength() const;

  // Keeps a copy of `key`. An empty key is allowed. Calling Init() again
  // replaces the key.
  [[nodiscard]] bool Init(base::span<const uint8_t> key);
  [[nodiscard]] bool Init(std::string_view key);

  // Writes the first digest.size() bytes of the HMAC of `data` to `digest`.
  // Fails if digest.size() is larger than DigestLength() or Init() has not
  // succeeded.
  [[nodiscard]] bool Sign(base::span<const uint8_t> data,
                          base::span<uint8_t> digest) const;
  [[nodiscard]] bool Sign(std::string_view data,
                          unsigned char* digest,
                          size_t digest_length) const;

  // True if `digest` is the full HMAC of `data`. The comparison takes the
  // same time wherever the first difference is. A digest of any other
  // length than DigestLength() is refused.
  [[nodiscard]] bool Verify(std::string_view data,
                            std::string_view digest) const;

 private:
  HashAlgorithm hash_alg_;
  bool initialized_ = false;
  std::vector<uint8_t> key_;
};

// One-shot HMAC-SHA256 of `data` under `key`; nullopt if the system's
// cryptography fails.
std::optional<std::array<uint8_t, HMAC::kSha256Length>> HmacSha256(
    base::span<const uint8_t> key,
    base::span<const uint8_t> data);

}  // namespace crypto

#endif  // CRYPTO_HMAC_H_
