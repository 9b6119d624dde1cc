/*
 * Computes and checks the handshake proofs, and converts nonces to and from text. ComputeProof
 * puts a version byte, the role and eight length-prefixed fields into one buffer and runs
 * HMAC-SHA256 over it. VerifyProof computes the same proof again from its own inputs and compares
 * the bytes, so both ends must agree on every field and on the order. Decoded values are held in
 * ScopedWipedBytes, which clears them on every return path.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_proof.h"

#include <algorithm>

#include "base/base64url.h"
#include "base/memory/secure_zero.h"
#include "crypto/hmac.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_constants.h"

namespace kestrel_mcp {

namespace {

// The first byte of the hashed message. Changing it changes every proof, so both ends must change
// together.
constexpr uint8_t kProofMessageVersion = 0x01;
// A starting size, not a limit. The two leading bytes, eight lengths of four bytes and both nonces
// take 98 bytes, which leaves 158 for the other six fields before the vector has to grow.
constexpr size_t kProofMessageReserve = 256;

// Zero-fills a decoded value when it goes.
class ScopedWipedBytes {
 public:
  ScopedWipedBytes() = default;
  ScopedWipedBytes(const ScopedWipedBytes&) = delete;
  ScopedWipedBytes& operator=(const ScopedWipedBytes&) = delete;
  ~ScopedWipedBytes() {
    if (bytes_)
      base::SecureZeroBuffer(*bytes_);
  }

  // Gives out the optional itself so that a decoder's result can be moved straight in. Use one
  // holder for each decode: only the value held at the end is cleared.
  std::optional<std::vector<uint8_t>>& get() { return bytes_; }

 private:
  std::optional<std::vector<uint8_t>> bytes_;
};

// Unpadded Base64url of exactly `size` bytes, or nothing. Whatever the
// decoder produced is zero-filled by `out` when it goes.
bool DecodeExact(std::string_view text, size_t size, ScopedWipedBytes& out) {
  // Stored before the size is checked, so that a result of the wrong size is cleared too.
  out.get() = base::Base64UrlDecode(
      text, base::Base64UrlDecodePolicy::DISALLOW_PADDING);
  return out.get() && out.get()->size() == size;
}

// Equal lengths, and the OR of the XOR of every byte pair is zero. Every
// byte is looked at, wherever the first difference is.
bool ConstantTimeEquals(base::span<const uint8_t> a,
                        base::span<const uint8_t> b) {
  if (a.size() != b.size())
    return false;
  // volatile keeps the compiler from leaving the loop early once a difference is found.
  volatile uint8_t difference = 0;
  for (size_t i = 0; i < a.size(); ++i)
    difference = difference | (a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

// The length in front keeps neighbouring fields apart: "ab", "c" and "a", "bc" would otherwise
// give the same bytes. The two high bytes can be fixed at zero because the largest size, 4096, is
// 00 00 10 00.
bool AppendProofField(base::span<const uint8_t> field,
                      std::vector<uint8_t>* message) {
  if (field.size() > kMaxProofFieldSize)
    return false;
  const size_t length = field.size();
  message->push_back(0x00);
  message->push_back(0x00);
  message->push_back(static_cast<uint8_t>((length >> 8) & 0xff));
  message->push_back(static_cast<uint8_t>(length & 0xff));
  message->insert(message->end(), field.begin(), field.end());
  return true;
}

std::optional<std::string> ComputeProof(
    uint8_t role,
    base::span<const uint8_t, kCredentialSize> credential,
    std::string_view browser_binding,
    std::string_view profile_key,
    std::string_view profile_incarnation,
    std::string_view pairing_id,
    base::span<const uint8_t, kNonceSize> client_nonce,
    base::span<const uint8_t, kNonceSize> server_nonce) {
  if (browser_binding.empty() || profile_key.empty() ||
      profile_incarnation.empty() || pairing_id.empty()) {
    return std::nullopt;
  }

  std::vector<uint8_t> message;
  message.reserve(kProofMessageReserve);
  message.push_back(kProofMessageVersion);
  message.push_back(role);
  // The order is part of the proof: moving an entry makes it fail against the other end.
  const base::span<const uint8_t> fields[] = {
      base::as_byte_span(kProofContextLabel),
      base::as_byte_span(kProductId),
      base::as_byte_span(browser_binding),
      base::as_byte_span(profile_key),
      base::as_byte_span(profile_incarnation),
      base::as_byte_span(pairing_id),
      client_nonce,
      server_nonce,
  };
  // A flag and not a return, so that a field that is too long still reaches the clearing of
  // `message` below.
  bool appended = true;
  for (base::span<const uint8_t> field : fields) {
    if (!AppendProofField(field, &message)) {
      appended = false;
      break;
    }
  }
  // The message holds both nonces.
  std::optional<std::array<uint8_t, crypto::HMAC::kSha256Length>> digest;
  if (appended)
    digest = crypto::HmacSha256(credential, message);
  base::SecureZeroBuffer(message);
  if (!digest)
    return std::nullopt;

  std::string proof;
  base::Base64UrlEncode(*digest, base::Base64UrlEncodePolicy::OMIT_PADDING,
                        &proof);
  base::SecureZeroBuffer(*digest);
  return proof;
}

bool VerifyProof(uint8_t role,
                 base::span<const uint8_t, kCredentialSize> credential,
                 std::string_view browser_binding,
                 std::string_view profile_key,
                 std::string_view profile_incarnation,
                 std::string_view pairing_id,
                 base::span<const uint8_t, kNonceSize> client_nonce,
                 base::span<const uint8_t, kNonceSize> server_nonce,
                 std::string_view received_proof) {
  // Turns away text of the wrong length before any decoding or hashing.
  if (received_proof.size() != kProofTextLength)
    return false;
  ScopedWipedBytes received;
  if (!DecodeExact(received_proof, kProofSize, received))
    return false;

  std::optional<std::string> expected_text =
      ComputeProof(role, credential, browser_binding, profile_key,
                   profile_incarnation, pairing_id, client_nonce, server_nonce);
  if (!expected_text)
    return false;
  ScopedWipedBytes expected;
  const bool decoded = DecodeExact(*expected_text, kProofSize, expected);
  // Cleared before `decoded` is tested, so that both outcomes leave no expected proof text behind.
  base::SecureZeroBuffer(*expected_text);
  if (!decoded)
    return false;

  return ConstantTimeEquals(*received.get(), *expected.get());
}

std::string EncodeNonce(base::span<const uint8_t, kNonceSize> nonce) {
  std::string text;
  base::Base64UrlEncode(nonce, base::Base64UrlEncodePolicy::OMIT_PADDING,
                        &text);
  return text;
}

std::optional<Nonce> DecodeNonce(std::string_view text) {
  if (text.size() != kNonceTextLength)
    return std::nullopt;
  ScopedWipedBytes decoded;
  if (!DecodeExact(text, kNonceSize, decoded))
    return std::nullopt;
  // Left uninitialised because DecodeExact has made sure of 32 bytes, which fill it completely.
  Nonce nonce;
  std::copy(decoded.get()->begin(), decoded.get()->end(), nonce.begin());
  return nonce;
}

}  // namespace kestrel_mcp
