// Feeds arbitrary bytes to what kestrel-mcp reads from the owner record and
// from the browser's handshake: the record parser, the nonce codec and the
// proof check. Every accepted record is valid, a decoded nonce encodes back
// to the same bytes, and a proof verifies only when it is the right one.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_proof.h"

namespace kestrel_mcp {
namespace {

void Check(bool condition) {
  if (!condition) {
    abort();
  }
}

void CheckRecord(std::string_view input) {
  std::optional<OwnerConfig> config = ParseOwnerConfig(input);
  if (config) {
    Check(config->IsValid());
    Check(config->pairing_id.size() <= kMaxPairingIdLength);
  }
  std::string text(input);
  std::optional<OwnerConfig> wiped = ParseAndWipeOwnerConfigText(text);
  Check(wiped.has_value() == config.has_value());
  for (char c : text) {
    Check(c == 0);
  }
}

void CheckNonce(std::string_view input) {
  std::optional<Nonce> nonce = DecodeNonce(input);
  if (nonce) {
    // The decoder takes any last character that carries the right leading
    // bits, so only the bytes must survive a round trip, not the text.
    Check(input.size() == kNonceTextLength);
    const std::string text = EncodeNonce(*nonce);
    Check(text.size() == kNonceTextLength);
    Check(DecodeNonce(text) == nonce);
  }
}

void CheckReceivedProof(std::string_view input) {
  std::array<uint8_t, kCredentialSize> credential{};
  Nonce client_nonce{};
  Nonce server_nonce{};
  for (size_t i = 0; i < kCredentialSize; ++i) {
    credential[i] = static_cast<uint8_t>(i + 1);
    client_nonce[i] = static_cast<uint8_t>(i * 3);
    server_nonce[i] = static_cast<uint8_t>(255 - i);
  }
  std::optional<std::string> expected =
      ComputeProof(kBrowserProofRole, credential, "binding", "profile",
                   "incarnation", "pair", client_nonce, server_nonce);
  Check(expected.has_value());
  const bool verified =
      VerifyProof(kBrowserProofRole, credential, "binding", "profile",
                  "incarnation", "pair", client_nonce, server_nonce, input);
  // A proof is compared as bytes: any text that decodes to the right 32
  // bytes is the right proof.
  std::optional<Nonce> received_bytes = DecodeNonce(input);
  Check(verified == (received_bytes.has_value() &&
                     received_bytes == DecodeNonce(*expected)));
  if (input == *expected) {
    Check(verified);
  }
}

void CheckComputedProof(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const uint8_t role =
      provider.ConsumeBool() ? kBrowserProofRole : kCompanionProofRole;
  std::array<uint8_t, kCredentialSize> credential{};
  Nonce client_nonce{};
  Nonce server_nonce{};
  provider.ConsumeData(credential.data(), credential.size());
  provider.ConsumeData(client_nonce.data(), client_nonce.size());
  provider.ConsumeData(server_nonce.data(), server_nonce.size());
  const std::string binding = provider.ConsumeRandomLengthString(5000);
  const std::string profile = provider.ConsumeRandomLengthString(5000);
  const std::string incarnation = provider.ConsumeRandomLengthString(5000);
  const std::string pairing = provider.ConsumeRemainingBytesAsString();
  std::optional<std::string> proof =
      ComputeProof(role, credential, binding, profile, incarnation, pairing,
                   client_nonce, server_nonce);
  if (!proof) {
    return;
  }
  Check(proof->size() == kProofTextLength);
  Check(VerifyProof(role, credential, binding, profile, incarnation, pairing,
                    client_nonce, server_nonce, *proof));
  const uint8_t other_role =
      role == kBrowserProofRole ? kCompanionProofRole : kBrowserProofRole;
  Check(!VerifyProof(other_role, credential, binding, profile, incarnation,
                     pairing, client_nonce, server_nonce, *proof));
}

}  // namespace
}  // namespace kestrel_mcp

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  kestrel_mcp::CheckRecord(input);
  kestrel_mcp::CheckNonce(input);
  kestrel_mcp::CheckReceivedProof(input);
  kestrel_mcp::CheckComputedProof(data, size);
  return 0;
}
