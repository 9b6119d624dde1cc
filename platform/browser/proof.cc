/*
 * Turns a pairing's fields and two nonces into a keyed hash, and moves 32-byte values to and from
 * text. ComputeProof lays its inputs into one byte string through AppendField and hashes that, so
 * two sides get equal proofs only if credential, role, fields and nonces all agree. No state is
 * kept between calls.
 */
#include "browser/proof.h"

#include <algorithm>
#include <vector>

#include "base/base64url.h"
#include "base/memory/secure_zero.h"
#include "crypto/hmac.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_constants.h"

namespace kestrel_browser {

namespace {

constexpr size_t kMaxFieldBytes = 4096;

bool AppendField(base::span<const uint8_t> field,
                 std::vector<uint8_t>* message) {
  // Exactly 4096 bytes still pass; the bound also keeps the narrowing to 32 bits lossless.
  if (field.size() > kMaxFieldBytes)
    return false;
  const uint32_t size = static_cast<uint32_t>(field.size());
  // The length goes first, high byte first: 43 bytes give 00 00 00 2B. Without it, "ab" then "c"
  // would hash like "a" then "bc".
  for (int shift = 24; shift >= 0; shift -= 8)
    message->push_back(static_cast<uint8_t>(size >> shift));
  message->insert(message->end(), field.begin(), field.end());
  return true;
}

}  // namespace

std::optional<Bytes32> ComputeProof(uint8_t role,
                                    const Bytes32& credential,
                                    const ProofInputs& inputs,
                                    const Bytes32& client_nonce,
                                    const Bytes32& server_nonce) {
  std::vector<uint8_t> message = {0x01, role};
  // The chain stops at the first field that is too long, so a partial message is never hashed.
  // Reordering the calls changes every proof.
  const bool built =
      AppendField(base::as_byte_span(kestrel_mcp::kProofContextLabel),
                  &message) &&
      AppendField(base::as_byte_span(kestrel_mcp::kProductId), &message) &&
      AppendField(base::as_byte_span(inputs.browser_binding), &message) &&
      AppendField(base::as_byte_span(inputs.profile_key), &message) &&
      AppendField(base::as_byte_span(inputs.profile_incarnation), &message) &&
      AppendField(base::as_byte_span(inputs.pairing_id), &message) &&
      AppendField(client_nonce, &message) &&
      AppendField(server_nonce, &message);
  if (!built)
    return std::nullopt;
  std::optional<Bytes32> proof = crypto::HmacSha256(credential, message);
  base::SecureZeroBuffer(message);
  return proof;
}

std::string EncodeBytes32(const Bytes32& bytes) {
  std::string text;
  base::Base64UrlEncode(bytes, base::Base64UrlEncodePolicy::OMIT_PADDING,
                        &text);
  return text;
}

std::optional<Bytes32> DecodeBytes32(std::string_view text) {
  // 256 bits at 6 per character fill 42 characters and leave 4 bits for a 43rd.
  if (text.size() != 43)
    return std::nullopt;
  std::optional<std::vector<uint8_t>> decoded = base::Base64UrlDecode(
      text, base::Base64UrlDecodePolicy::DISALLOW_PADDING);
  if (!decoded || decoded->size() != 32) {
    if (decoded)
      base::SecureZeroBuffer(*decoded);
    return std::nullopt;
  }
  Bytes32 bytes;
  std::copy(decoded->begin(), decoded->end(), bytes.begin());
  base::SecureZeroBuffer(*decoded);
  return bytes;
}

bool EqualBytes32(const Bytes32& a, const Bytes32& b) {
  uint8_t difference = 0;
  // Differences are gathered without an early exit, so the time taken does not show where the
  // first mismatch is.
  for (size_t i = 0; i < a.size(); ++i)
    difference |= a[i] ^ b[i];
  return difference == 0;
}

}  // namespace kestrel_browser
