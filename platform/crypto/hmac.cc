/*
 * Stores a key, signs data with it and checks signatures, leaving the HMAC computation to the
 * platform's HmacSha256(). Init() has to succeed before Sign() or Verify() can. The string and
 * pointer overloads convert their arguments to spans and call the span overloads, and Verify()
 * recomputes the full digest through Sign() before it compares.
 */
#include "crypto/hmac.h"

#include <cstring>

#include "base/memory/secure_zero.h"

// HmacSha256() itself is in hmac_win.cc / hmac_posix.cc.

namespace crypto {

namespace {

// Compares without branching on the data, so the time taken says nothing
// about where the inputs differ.
bool ConstantTimeEquals(const uint8_t* a, const uint8_t* b, size_t size) {
  // Volatile keeps the compiler from leaving the loop once a difference is known, which would make
  // the time depend on the data.
  volatile uint8_t diff = 0;
  for (size_t i = 0; i < size; ++i)
    diff = diff | (a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

HMAC::HMAC(HashAlgorithm hash_alg) : hash_alg_(hash_alg) {}

HMAC::~HMAC() {
  base::SecureZeroBuffer(key_);
}

size_t HMAC::DigestLength() const {
  return kSha256Length;
}

bool HMAC::Init(base::span<const uint8_t> key) {
  if (hash_alg_ != SHA256)
    return false;
  // The old key is wiped before its memory is given back.
  std::vector<uint8_t> copy(key.begin(), key.end());
  base::SecureZeroBuffer(key_);
  // After the swap `copy` holds the old, already zeroed buffer and frees it on return.
  key_.swap(copy);
  initialized_ = true;
  return true;
}

bool HMAC::Init(std::string_view key) {
  return Init(base::as_byte_span(key));
}

bool HMAC::Sign(base::span<const uint8_t> data,
                base::span<uint8_t> digest) const {
  if (!initialized_ || digest.size() > kSha256Length)
    return false;
  std::optional<std::array<uint8_t, kSha256Length>> full =
      HmacSha256(key_, data);
  if (!full)
    return false;
  // memcpy must not be given a null pointer, even for zero bytes, and an empty span may hold one.
  if (!digest.empty())
    std::memcpy(digest.data(), full->data(), digest.size());
  base::SecureZeroBuffer(*full);
  return true;
}

bool HMAC::Sign(std::string_view data,
                unsigned char* digest,
                size_t digest_length) const {
  if (!digest && digest_length != 0)
    return false;
  return Sign(base::as_byte_span(data),
              base::span<uint8_t>(digest, digest_length));
}

bool HMAC::Verify(std::string_view data, std::string_view digest) const {
  // Checked first because the comparison below reads 32 bytes from both sides.
  if (digest.size() != kSha256Length)
    return false;
  std::array<uint8_t, kSha256Length> computed;
  if (!Sign(base::as_byte_span(data), computed))
    return false;
  const bool equal = ConstantTimeEquals(
      computed.data(), reinterpret_cast<const uint8_t*>(digest.data()),
      kSha256Length);
  base::SecureZeroBuffer(computed);
  return equal;
}

}  // namespace crypto
