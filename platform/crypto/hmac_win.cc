#include "crypto/hmac.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <limits>

#include "base/memory/secure_zero.h"

namespace crypto {

namespace {

// The HMAC-SHA256 provider, opened once and kept for the life of the
// process. CNG allows one algorithm handle to be used from many threads.
BCRYPT_ALG_HANDLE GetHmacSha256Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(
            &handle, BCRYPT_SHA256_ALGORITHM, nullptr,
            BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
      return BCRYPT_ALG_HANDLE{nullptr};
    }
    return handle;
  }();
  return provider;
}

class ScopedHash {
 public:
  ScopedHash() = default;
  ScopedHash(const ScopedHash&) = delete;
  ScopedHash& operator=(const ScopedHash&) = delete;
  ~ScopedHash() {
    if (handle_)
      BCryptDestroyHash(handle_);
  }
  BCRYPT_HASH_HANDLE* receive() { return &handle_; }
  BCRYPT_HASH_HANDLE get() const { return handle_; }

 private:
  BCRYPT_HASH_HANDLE handle_ = nullptr;
};

}  // namespace

std::optional<std::array<uint8_t, HMAC::kSha256Length>> HmacSha256(
    base::span<const uint8_t> key,
    base::span<const uint8_t> data) {
  BCRYPT_ALG_HANDLE provider = GetHmacSha256Provider();
  if (!provider || key.size() > std::numeric_limits<ULONG>::max())
    return std::nullopt;

  // HMAC pads the key with zeros to the block size, so an empty key and a
  // single zero byte are the same key; CNG is given the byte.
  uint8_t zero = 0;
  PUCHAR secret = key.empty() ? &zero : const_cast<PUCHAR>(key.data());
  const ULONG secret_length = key.empty() ? 1 : static_cast<ULONG>(key.size());

  // With no object buffer given, CNG keeps the hash state itself and wipes
  // it in BCryptDestroyHash().
  ScopedHash hash;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(provider, hash.receive(), nullptr, 0,
                                       secret, secret_length, 0))) {
    return std::nullopt;
  }

  const uint8_t* in = data.data();
  size_t remaining = data.size();
  while (remaining > 0) {
    const ULONG chunk = static_cast<ULONG>(
        std::min<size_t>(remaining, std::numeric_limits<ULONG>::max()));
    if (!BCRYPT_SUCCESS(
            BCryptHashData(hash.get(), const_cast<PUCHAR>(in), chunk, 0))) {
      return std::nullopt;
    }
    in += chunk;
    remaining -= chunk;
  }

  std::optional<std::array<uint8_t, HMAC::kSha256Length>> digest(std::in_place);
  if (!BCRYPT_SUCCESS(BCryptFinishHash(
          hash.get(), digest->data(), static_cast<ULONG>(digest->size()), 0))) {
    base::SecureZeroBuffer(*digest);
    return std::nullopt;
  }
  return digest;
}

}  // namespace crypto
