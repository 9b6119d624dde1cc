#ifndef BROWSER_PROOF_H_
#define BROWSER_PROOF_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/containers/span.h"

namespace kestrel_browser {

inline constexpr uint8_t kBrowserRole = 1;
inline constexpr uint8_t kCompanionRole = 2;

using Bytes32 = std::array<uint8_t, 32>;

// The fields that bind a proof to one pairing.
struct ProofInputs {
  std::string_view browser_binding;
  std::string_view profile_key;
  std::string_view profile_incarnation;
  std::string_view pairing_id;
};

// HMAC-SHA256 under `credential` over the version byte, the role byte and
// the eight length-prefixed fields of the handshake. Nothing when a field is
// too long or the hash fails.
std::optional<Bytes32> ComputeProof(uint8_t role,
                                    const Bytes32& credential,
                                    const ProofInputs& inputs,
                                    const Bytes32& client_nonce,
                                    const Bytes32& server_nonce);

// Unpadded Base64url of 32 bytes, and back (exactly 43 characters).
std::string EncodeBytes32(const Bytes32& bytes);
std::optional<Bytes32> DecodeBytes32(std::string_view text);

// Compares in constant time.
bool EqualBytes32(const Bytes32& a, const Bytes32& b);

}  // namespace kestrel_browser

#endif  // BROWSER_PROOF_H_
