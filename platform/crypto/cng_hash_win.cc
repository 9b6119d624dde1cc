/*
 * Computes a hash, plain or keyed with a secret, through Windows CNG. OpenProvider() supplies the
 * algorithm handle; CngHash() then creates, feeds and finishes one hash object per call. The
 * provider handle is only borrowed there, so it can serve many calls.
 */
#include "crypto/cng_hash_win.h"

#include <algorithm>
#include <limits>

namespace crypto::internal {

namespace {

class ScopedHash {
 public:
  ScopedHash() = default;
  ScopedHash(const ScopedHash&) = delete;
  ScopedHash& operator=(const ScopedHash&) = delete;
  ~ScopedHash() {
    // Still null when creation failed, and then there is nothing to destroy.
    if (handle_)
      BCryptDestroyHash(handle_);
  }
  BCRYPT_HASH_HANDLE* receive() { return &handle_; }
  BCRYPT_HASH_HANDLE get() const { return handle_; }

 private:
  BCRYPT_HASH_HANDLE handle_ = nullptr;
};

}  // namespace

BCRYPT_ALG_HANDLE OpenProvider(LPCWSTR algorithm, ULONG flags) {
  BCRYPT_ALG_HANDLE handle = nullptr;
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&handle, algorithm, nullptr, flags))) {
    return nullptr;
  }
  return handle;
}

bool CngHash(BCRYPT_ALG_HANDLE provider,
             base::span<const uint8_t> secret,
             base::span<const uint8_t> data,
             base::span<uint8_t> digest) {
  // Also catches the null that OpenProvider() returns on failure.
  if (!provider || secret.size() > std::numeric_limits<ULONG>::max() ||
      digest.size() > std::numeric_limits<ULONG>::max()) {
    return false;
  }
  // With no object buffer given, CNG keeps the hash state itself and wipes
  // it in BCryptDestroyHash().
  ScopedHash hash;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(
          provider, hash.receive(), nullptr, 0,
          secret.empty() ? nullptr : const_cast<PUCHAR>(secret.data()),
          static_cast<ULONG>(secret.size()), 0))) {
    return false;
  }
  const uint8_t* in = data.data();
  size_t remaining = data.size();
  while (remaining > 0) {
    // CNG takes 32-bit lengths, so long input goes in pieces: 5 GiB becomes 4294967295 bytes and
    // then 1073741825. Empty data skips the loop and yields the hash of the empty message.
    const ULONG chunk = static_cast<ULONG>(
        std::min<size_t>(remaining, std::numeric_limits<ULONG>::max()));
    if (!BCRYPT_SUCCESS(
            BCryptHashData(hash.get(), const_cast<PUCHAR>(in), chunk, 0))) {
      return false;
    }
    in += chunk;
    remaining -= chunk;
  }
  // CNG expects the digest buffer to be exactly the algorithm's hash length, for example 32 bytes
  // for SHA-256.
  return BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), digest.data(),
                                         static_cast<ULONG>(digest.size()), 0));
}

}  // namespace crypto::internal
