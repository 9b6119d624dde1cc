#include "crypto/sha1.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <limits>

namespace crypto {

namespace {

// The SHA-1 provider, opened once and kept for the life of the process.
// CNG allows one algorithm handle to be used from many threads.
BCRYPT_ALG_HANDLE GetSha1Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(
            &handle, BCRYPT_SHA1_ALGORITHM, nullptr, 0))) {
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

std::optional<std::array<uint8_t, kSHA1Length>> SHA1Hash(
    base::span<const uint8_t> data) {
  BCRYPT_ALG_HANDLE provider = GetSha1Provider();
  if (!provider)
    return std::nullopt;

  // With no object buffer given, CNG keeps the hash state itself.
  ScopedHash hash;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(provider, hash.receive(), nullptr, 0,
                                       nullptr, 0, 0))) {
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
  std::optional<std::array<uint8_t, kSHA1Length>> digest(std::in_place);
  if (!BCRYPT_SUCCESS(BCryptFinishHash(
          hash.get(), digest->data(), static_cast<ULONG>(digest->size()), 0))) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace crypto
