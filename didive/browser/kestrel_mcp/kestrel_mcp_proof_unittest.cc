/*
 * Pins the proof and nonce functions to fixed expected values and probes their limits. ProofInputs
 * holds one full set of arguments, and its Compute and Verify pass on the same set, so a test can
 * alter one member and see the effect on both. The fixed proofs belong to the unaltered set:
 * changing a default there means working them out again. Further tests cover the length-prefixed
 * field writer, malformed proof text and the text form of nonces.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_proof.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "base/base64url.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

struct ProofInputs {
  ProofInputs() {
    // The three byte ranges do not overlap (1 to 0x20, 0xa0 to 0xbf, 0x40 to 0x5f), so mixing up
    // the key and the nonces changes the result.
    for (size_t i = 0; i < 32; ++i) {
      credential[i] = static_cast<uint8_t>(i + 1);
      client_nonce[i] = static_cast<uint8_t>(0xa0 + i);
      server_nonce[i] = static_cast<uint8_t>(0x40 + i);
    }
  }

  std::optional<std::string> Compute(uint8_t role) const {
    return ComputeProof(role, credential, browser_binding, profile_key,
                        profile_incarnation, pairing_id, client_nonce,
                        server_nonce);
  }
  bool Verify(uint8_t role, std::string_view proof) const {
    return VerifyProof(role, credential, browser_binding, profile_key,
                       profile_incarnation, pairing_id, client_nonce,
                       server_nonce, proof);
  }

  std::array<uint8_t, 32> credential;
  std::string browser_binding = "binding-1";
  std::string profile_key = "profile-key";
  std::string profile_incarnation = "incarnation-7";
  std::string pairing_id = "pair_ID-42";
  Nonce client_nonce;
  Nonce server_nonce;
};

// HMAC-SHA256 over the message written out by hand, computed apart from
// this code, for the inputs above.
constexpr char kBrowserProof[] = "Zw6cQJLjyJOhv8fM34E8hjJr6xeAmI39H58yc0DN-B0";
constexpr char kCompanionProof[] =
    "2oh82bU2zVo6lSLaIh1247B7qrVYNftiOEOV5iPl2qs";
// The browser proof again as raw bytes: the first four characters of its text, Zw6c, are the three
// bytes 67 0e 9c.
constexpr char kBrowserProofHex[] =
    "670e9c4092e3c893a1bfc7ccdf813c86326beb1780988dfd1f9f327340cdf81d";

std::string Hex(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : bytes) {
    // The high half goes first and a leading zero is kept, so 0x0e becomes "0e".
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0xf]);
  }
  return hex;
}

TEST(ProofTest, MatchesTheIndependentlyComputedValues) {
  const ProofInputs inputs;
  std::optional<std::string> browser = inputs.Compute(kBrowserProofRole);
  std::optional<std::string> companion = inputs.Compute(kCompanionProofRole);
  ASSERT_TRUE(browser);
  ASSERT_TRUE(companion);
  EXPECT_EQ(kBrowserProof, *browser);
  EXPECT_EQ(kCompanionProof, *companion);
  // 32 bytes are 256 bits, and at six bits a character they take 43 characters, the last one only
  // partly used.
  EXPECT_EQ(kProofTextLength, browser->size());

  std::optional<std::vector<uint8_t>> raw = base::Base64UrlDecode(
      *browser, base::Base64UrlDecodePolicy::DISALLOW_PADDING);
  ASSERT_TRUE(raw);
  EXPECT_EQ(kBrowserProofHex, Hex(*raw));

  // Nothing in the inputs varies between calls.
  EXPECT_EQ(*browser, inputs.Compute(kBrowserProofRole));
}

TEST(ProofTest, VerifiesOnlyForTheRoleItWasMadeFor) {
  const ProofInputs inputs;
  EXPECT_TRUE(inputs.Verify(kBrowserProofRole, kBrowserProof));
  EXPECT_TRUE(inputs.Verify(kCompanionProofRole, kCompanionProof));
  // The browser's proof sent back as the companion's fails.
  EXPECT_FALSE(inputs.Verify(kCompanionProofRole, kBrowserProof));
  EXPECT_FALSE(inputs.Verify(kBrowserProofRole, kCompanionProof));
}

TEST(ProofTest, EveryInputChangesTheProof) {
  // The key and both nonces are changed at their first and at their last byte, so a proof that
  // left off either end would be caught.
  const std::function<void(ProofInputs&)> changes[] = {
      [](ProofInputs& in) { in.credential[0] ^= 1; },
      [](ProofInputs& in) { in.credential[31] ^= 0x80; },
      [](ProofInputs& in) { in.browser_binding.back() ^= 1; },
      [](ProofInputs& in) { in.profile_key[0] ^= 1; },
      [](ProofInputs& in) { in.profile_incarnation.back() ^= 1; },
      [](ProofInputs& in) { in.pairing_id[3] ^= 1; },
      [](ProofInputs& in) { in.client_nonce[0] ^= 1; },
      [](ProofInputs& in) { in.client_nonce[31] ^= 1; },
      [](ProofInputs& in) { in.server_nonce[0] ^= 1; },
      [](ProofInputs& in) { in.server_nonce[31] ^= 1; },
      // The same bytes split differently between two fields.
      [](ProofInputs& in) {
        // Gives "binding-1p" and "rofile-key". Joined together the two fields read as before, so
        // only their length prefixes tell the two messages apart.
        in.browser_binding += in.profile_key[0];
        in.profile_key.erase(0, 1);
      },
      // The two nonces swapped.
      [](ProofInputs& in) { std::swap(in.client_nonce, in.server_nonce); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    // Fresh inputs for each round, since the changes would otherwise pile up.
    ProofInputs inputs;
    changes[i](inputs);
    std::optional<std::string> proof = inputs.Compute(kBrowserProofRole);
    ASSERT_TRUE(proof) << i;
    EXPECT_NE(kBrowserProof, *proof) << i;
    EXPECT_FALSE(inputs.Verify(kBrowserProofRole, kBrowserProof)) << i;
    // The altered set accepts its own proof, so the rejection above comes from the mismatch and
    // not from the inputs being refused.
    EXPECT_TRUE(inputs.Verify(kBrowserProofRole, *proof)) << i;
  }
}

TEST(ProofTest, EmptyBindingStringsOrPairingGiveNoProof) {
  // Pointers to members let one loop empty each string field in turn while the other three keep
  // their defaults.
  std::string ProofInputs::*fields[] = {
      &ProofInputs::browser_binding, &ProofInputs::profile_key,
      &ProofInputs::profile_incarnation, &ProofInputs::pairing_id};
  for (auto field : fields) {
    ProofInputs inputs;
    (inputs.*field).clear();
    EXPECT_FALSE(inputs.Compute(kBrowserProofRole));
    EXPECT_FALSE(inputs.Verify(kBrowserProofRole, kBrowserProof));
  }
}

TEST(ProofTest, FieldsUpTo4096BytesAreAccepted) {
  std::string ProofInputs::*fields[] = {
      &ProofInputs::browser_binding, &ProofInputs::profile_key,
      &ProofInputs::profile_incarnation, &ProofInputs::pairing_id};
  for (auto field : fields) {
    ProofInputs inputs;
    inputs.*field = std::string(4096, 'x');
    std::optional<std::string> proof = inputs.Compute(kCompanionProofRole);
    ASSERT_TRUE(proof);
    EXPECT_TRUE(inputs.Verify(kCompanionProofRole, *proof));

    inputs.*field = std::string(4097, 'x');
    EXPECT_FALSE(inputs.Compute(kCompanionProofRole));
    // The proof is still the one made for 4096 bytes, so this also shows that an oversized field
    // fails in verification and not only in computing.
    EXPECT_FALSE(inputs.Verify(kCompanionProofRole, *proof));
  }
}

TEST(ProofTest, AppendProofFieldWritesABigEndianLengthThenTheBytes) {
  // Starts with a byte already in place to show that the field is added after what is there.
  std::vector<uint8_t> message = {0xff};
  ASSERT_TRUE(AppendProofField(base::as_byte_span("abc"), &message));
  EXPECT_EQ((std::vector<uint8_t>{0xff, 0, 0, 0, 3, 'a', 'b', 'c'}), message);

  message.clear();
  // An empty field is accepted at this level and written as a bare zero length; the refusal of
  // empty strings tested above is not made here.
  ASSERT_TRUE(AppendProofField({}, &message));
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), message);

  message.clear();
  const std::vector<uint8_t> largest(4096, 7);
  ASSERT_TRUE(AppendProofField(largest, &message));
  ASSERT_EQ(4100u, message.size());
  // 4096 is 0x1000, hence the 0x10 in the third length byte.
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0x10, 0x00}),
            std::vector<uint8_t>(message.begin(), message.begin() + 4));

  message = {1, 2};
  EXPECT_FALSE(AppendProofField(std::vector<uint8_t>(4097, 7), &message));
  // A refused field leaves the message as it was, without stray length bytes.
  EXPECT_EQ((std::vector<uint8_t>{1, 2}), message);
}

TEST(ProofTest, ReceivedProofTextIsCheckedBeforeItIsCompared) {
  const ProofInputs inputs;
  const std::string proof = kBrowserProof;
  std::string first_changed = proof;
  // Picks a letter sure to differ: the proof starts with Z, so it becomes A. The result is well
  // formed and can fail only in the comparison.
  first_changed[0] = first_changed[0] == 'A' ? 'B' : 'A';
  // Apart from the last entry these are wrong in form: a length other than 43, padding, the + and
  // / of the plain base64 alphabet, a space, or zero bytes.
  const std::string cases[] = {
      proof.substr(0, 42),
      proof + "A",
      proof + "=",
      proof.substr(0, 42) + "=",
      proof.substr(0, 42) + "+",
      proof.substr(0, 42) + "/",
      proof.substr(0, 42) + " ",
      std::string(43, '\0'),
      "",
      first_changed,
  };
  for (const std::string& received : cases)
    EXPECT_FALSE(inputs.Verify(kBrowserProofRole, received)) << received;
}

TEST(NonceTest, EncodesAndDecodesThirtyTwoBytes) {
  Nonce nonce;
  // The cast wraps: index 3 gives 0xf0 + 21 = 261, stored as 5.
  for (size_t i = 0; i < nonce.size(); ++i)
    nonce[i] = static_cast<uint8_t>(0xf0 + i * 7);
  const std::string text = EncodeNonce(nonce);
  EXPECT_EQ(kNonceTextLength, text.size());
  EXPECT_EQ(std::string::npos, text.find('='));
  EXPECT_EQ(nonce, DecodeNonce(text));

  Nonce zeros{};
  EXPECT_EQ("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", EncodeNonce(zeros));

  // The entries made of 42 characters and one more keep the right length, so a length check alone
  // would let them through.
  const std::string cases[] = {
      text.substr(0, 42),
      text + "A",
      // The padded form of 32 bytes.
      text + "=",
      text.substr(0, 42) + "=",
      text.substr(0, 42) + "+",
      text.substr(0, 42) + "/",
      text.substr(0, 42) + ".",
      "",
  };
  for (const std::string& bad : cases)
    EXPECT_FALSE(DecodeNonce(bad)) << bad;
}

}  // namespace
}  // namespace kestrel_mcp
