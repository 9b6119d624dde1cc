#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PROOF_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PROOF_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/span.h"

namespace kestrel_mcp {

// Handshake proofs: HMAC-SHA256 keyed with the pairing credential over a
// message that binds the proof to its role, the product, the pairing and
// both nonces of the connection. Their text form is unpadded Base64url.

inline constexpr uint8_t kBrowserProofRole = 1;
inline constexpr uint8_t kCompanionProofRole = 2;
inline constexpr size_t kCredentialSize = 32;
inline constexpr size_t kNonceSize = 32;
inline constexpr size_t kProofSize = 32;
// Unpadded Base64url of 32 bytes.
inline constexpr size_t kNonceTextLength = 43;
inline constexpr size_t kProofTextLength = 43;
inline constexpr size_t kMaxProofFieldSize = 4096;

using Nonce = std::array<uint8_t, kNonceSize>;

// Appends the field's length as four big-endian bytes, then the field.
// False, and nothing appended, for a field over kMaxProofFieldSize bytes.
bool AppendProofField(base::span<const uint8_t> field,
                      std::vector<uint8_t>* message);

// Nothing when a binding string or the pairing id is empty, or a field is
// too long.
std::optional<std::string> ComputeProof(
    uint8_t role,
    base::span<const uint8_t, kCredentialSize> credential,
    std::string_view browser_binding,
    std::string_view profile_key,
    std::string_view profile_incarnation,
    std::string_view pairing_id,
    base::span<const uint8_t, kNonceSize> client_nonce,
    base::span<const uint8_t, kNonceSize> server_nonce);

// Compares in constant time; every intermediate copy is zero-filled.
bool VerifyProof(uint8_t role,
                 base::span<const uint8_t, kCredentialSize> credential,
                 std::string_view browser_binding,
                 std::string_view profile_key,
                 std::string_view profile_incarnation,
                 std::string_view pairing_id,
                 base::span<const uint8_t, kNonceSize> client_nonce,
                 base::span<const uint8_t, kNonceSize> server_nonce,
                 std::string_view received_proof);

std::string EncodeNonce(base::span<const uint8_t, kNonceSize> nonce);
// Exactly 43 characters of unpadded Base64url that decode to 32 bytes.
std::optional<Nonce> DecodeNonce(std::string_view text);

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PROOF_H_
