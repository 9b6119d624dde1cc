/*
 * Checks ComputeProof against a second implementation, OpenSSL's HMAC-SHA256. For each case the
 * test derives a key and two nonces from a seed, builds the message by hand and hashes it with
 * that key. It then compares the digest with the decoded text ComputeProof returned for the same
 * inputs. The two sides share only those inputs, so a change to the field order, the length
 * encoding or the labels on one side shows up as a mismatch.
 */
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <string>
#include <vector>

#include "base/base64url.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_proof.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

// The proof message spelled out byte by byte: version, role, then each field
// as a four-byte big-endian length and its bytes.
std::string HandBuiltMessage(uint8_t role,
                             const std::vector<std::string>& fields) {
  std::string message;
  message += '\x01';
  message += static_cast<char>(role);
  for (const std::string& field : fields) {
    // A 256-byte field gives the length bytes 0, 0, 1, 0. The prefix marks where each field ends,
    // so bytes cannot move between neighbours unnoticed.
    const uint32_t n = static_cast<uint32_t>(field.size());
    message += static_cast<char>(n >> 24);
    message += static_cast<char>((n >> 16) & 0xff);
    message += static_cast<char>((n >> 8) & 0xff);
    message += static_cast<char>(n & 0xff);
    message += field;
  }
  return message;
}

std::vector<uint8_t> OpenSslHmac(const std::array<uint8_t, 32>& key,
                                 const std::string& message) {
  // HMAC reports how much it wrote, 32 bytes for SHA-256, and the trim below makes the final
  // comparison cover the length too.
  std::vector<uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  EXPECT_TRUE(HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                   reinterpret_cast<const unsigned char*>(message.data()),
                   message.size(), digest.data(), &length));
  digest.resize(length);
  return digest;
}

TEST(ProofOpenSslTest, EqualsHmacSha256OverTheHandBuiltMessage) {
  struct Case {
    uint8_t role;
    std::string browser_binding;
    std::string profile_key;
    std::string profile_incarnation;
    std::string pairing_id;
    uint8_t seed;
  } cases[] = {
      {1, "binding-1", "profile-key", "incarnation-7", "pair_ID-42", 0},
      {2, "binding-1", "profile-key", "incarnation-7", "pair_ID-42", 0},
      // Lengths that need the third length byte, and the largest one.
      {1, std::string(255, 'b'), std::string(256, 'k'), std::string(4096, 'i'),
       "p", 9},
      {2, "\xe2\x82\xac utf-8", std::string(1, '\0'), "i",
       std::string(128, 'Z'), 200},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 32> credential;
    Nonce client_nonce;
    Nonce server_nonce;
    for (size_t i = 0; i < 32; ++i) {
      // Sums past 255 wrap in the cast: seed 200 gives 600, so that key starts at 88.
      credential[i] = static_cast<uint8_t>(c.seed * 3 + i);
      client_nonce[i] = static_cast<uint8_t>(c.seed * 5 + i * 11);
      server_nonce[i] = static_cast<uint8_t>(c.seed * 7 + i * 13 + 1);
    }
    // The first two fields are fixed labels that the test does not pass to ComputeProof, which has
    // to add them itself, in this order.
    const std::string message = HandBuiltMessage(
        c.role, {"com.corvid.kestrel.mcp/pipe-handshake/v1/hmac",
                 "com.corvid.kestrel.mcp", c.browser_binding, c.profile_key,
                 c.profile_incarnation, c.pairing_id,
                 std::string(client_nonce.begin(), client_nonce.end()),
                 std::string(server_nonce.begin(), server_nonce.end())});

    std::optional<std::string> proof = ComputeProof(
        c.role, credential, c.browser_binding, c.profile_key,
        c.profile_incarnation, c.pairing_id, client_nonce, server_nonce);
    ASSERT_TRUE(proof);
    std::optional<std::vector<uint8_t>> raw = base::Base64UrlDecode(
        *proof, base::Base64UrlDecodePolicy::DISALLOW_PADDING);
    ASSERT_TRUE(raw);
    EXPECT_EQ(OpenSslHmac(credential, message), *raw) << int{c.role};
  }
}

}  // namespace
}  // namespace kestrel_mcp
