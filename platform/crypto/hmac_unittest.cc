/*
 * Checks HMAC against known SHA-256 answers and against calls it has to refuse. Rfc4231Cases()
 * holds the vectors as key, data and hex text, FromHex() turns the hex into bytes, and the tests
 * compare those bytes with what Sign() writes. The known answer for the key "Jefe" also serves the
 * Verify() test and the test of a second Init(). The tests use the public interface alone, so they
 * apply to either platform's HmacSha256().
 */
#include "crypto/hmac.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace crypto {
namespace {

// Reads two hex digits per byte, high half first: "b0" gives 11 << 4 | 0, which is 0xb0. The
// digits have to be lowercase and even in number.
std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> out;
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(
        static_cast<uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  return out;
}

struct Rfc4231Case {
  const char* name;
  std::vector<uint8_t> key;
  std::string data;
  // The length of this text also sets how many digest bytes the test asks for: 32 hex digits in
  // case 5 mean 16 bytes.
  const char* expected_hex;  // Case 5 is truncated to 128 bits.
};

std::vector<Rfc4231Case> Rfc4231Cases() {
  // Case 4's key is the 25 bytes 0x01 to 0x19.
  std::vector<uint8_t> key4(25);
  for (size_t i = 0; i < key4.size(); ++i)
    key4[i] = static_cast<uint8_t>(i + 1);
  // The 131-byte keys of cases 6 and 7 exceed SHA-256's 64-byte block, so HMAC hashes them before
  // use; the shorter keys are padded with zeros instead.
  return {
      {"1", std::vector<uint8_t>(20, 0x0b), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"2",
       {'J', 'e', 'f', 'e'},
       "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"3", std::vector<uint8_t>(20, 0xaa), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"4", key4, std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"5", std::vector<uint8_t>(20, 0x0c), "Test With Truncation",
       "a3b6167473100ee06e0c796c2955552b"},
      {"6", std::vector<uint8_t>(131, 0xaa),
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"7", std::vector<uint8_t>(131, 0xaa),
       "This is a test using a larger than block-size key and a larger than "
       "block-size data. The key needs to be hashed before being used by the "
       "HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
}

TEST(HMACTest, Rfc4231Sha256) {
  for (const Rfc4231Case& c : Rfc4231Cases()) {
    // Adds the case's name to any failure reported below.
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> expected = FromHex(c.expected_hex);

    HMAC hmac(HMAC::SHA256);
    EXPECT_EQ(32u, hmac.DigestLength());
    ASSERT_TRUE(hmac.Init(c.key));
    // Sign() fills exactly the size it is given, so case 5 exercises truncation and the others the
    // full 32 bytes.
    std::vector<uint8_t> digest(expected.size());
    ASSERT_TRUE(hmac.Sign(base::as_byte_span(c.data), digest));
    EXPECT_EQ(expected, digest);

    // The pointer form and the one-shot helper agree.
    std::vector<uint8_t> digest2(expected.size());
    ASSERT_TRUE(hmac.Sign(c.data, digest2.data(), digest2.size()));
    EXPECT_EQ(expected, digest2);
    // The helper has no truncated form, so just the leading bytes of its result are compared.
    auto full = HmacSha256(c.key, base::as_byte_span(c.data));
    ASSERT_TRUE(full);
    EXPECT_EQ(expected, std::vector<uint8_t>(full->begin(),
                                             full->begin() + expected.size()));
  }
}

TEST(HMACTest, VerifyNeedsTheExactFullDigest) {
  HMAC hmac(HMAC::SHA256);
  ASSERT_TRUE(hmac.Init(std::string_view("Jefe")));
  const std::string data = "what do ya want for nothing?";
  const std::vector<uint8_t> good = FromHex(
      "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  const std::string digest(good.begin(), good.end());
  EXPECT_TRUE(hmac.Verify(data, digest));

  // Any single flipped bit, first or last byte or anywhere between.
  for (size_t bit = 0; bit < digest.size() * 8; bit += 7) {
    std::string bad = digest;
    // Bit 14, for example, is bit 6 of byte 1. The step of 7 is smaller than a byte, so every byte
    // is hit at least once, and the position within the byte shifts as the loop goes on.
    bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << (bit % 8)));
    EXPECT_FALSE(hmac.Verify(data, bad)) << "bit " << bit;
  }
  // The loop stops at bit 252, so the very last bit, 255, is tried here.
  std::string last_bit = digest;
  last_bit.back() = static_cast<char>(last_bit.back() ^ 0x80);
  EXPECT_FALSE(hmac.Verify(data, last_bit));

  // A prefix, even a correct one, is not enough; nor is a longer string.
  EXPECT_FALSE(hmac.Verify(data, digest.substr(0, 16)));
  EXPECT_FALSE(hmac.Verify(data, ""));
  // The added zero byte makes 33, which is refused for its length although the first 32 bytes
  // match.
  EXPECT_FALSE(hmac.Verify(data, digest + '\0'));
  // Other data under the same key.
  EXPECT_FALSE(hmac.Verify("what do ya want for nothing!", digest));
}

TEST(HMACTest, EmptyKeyAndEmptyData) {
  const std::vector<uint8_t> expected = FromHex(
      "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
  HMAC hmac(HMAC::SHA256);
  // Default spans cover empty input that may come without an address as well as without a length.
  ASSERT_TRUE(hmac.Init(base::span<const uint8_t>()));
  std::array<uint8_t, 32> digest{};
  ASSERT_TRUE(hmac.Sign(base::span<const uint8_t>(), digest));
  EXPECT_EQ(expected, std::vector<uint8_t>(digest.begin(), digest.end()));

  auto one_shot = HmacSha256({}, {});
  ASSERT_TRUE(one_shot);
  EXPECT_EQ(digest, *one_shot);
}

TEST(HMACTest, RefusesMisuse) {
  HMAC hmac(HMAC::SHA256);
  std::array<uint8_t, 32> digest{};
  // Not initialised yet.
  EXPECT_FALSE(hmac.Sign(base::as_byte_span("x"), digest));
  // This digest has the right length, so the refusal comes from the missing key and not from the
  // size check.
  EXPECT_FALSE(hmac.Verify("x", std::string(32, '\0')));

  ASSERT_TRUE(hmac.Init(std::string_view("key")));
  // One byte more than a full digest; Sign() refuses it instead of filling a part.
  std::array<uint8_t, 33> too_long{};
  EXPECT_FALSE(hmac.Sign(base::as_byte_span("x"), too_long));
  // A null pointer is accepted only with length zero, where there is nothing to write.
  EXPECT_FALSE(hmac.Sign("x", nullptr, 1));
  EXPECT_TRUE(hmac.Sign("x", nullptr, 0));
  EXPECT_TRUE(hmac.Sign(base::as_byte_span("x"), digest));
}

TEST(HMACTest, InitAgainReplacesTheKey) {
  HMAC hmac(HMAC::SHA256);
  ASSERT_TRUE(hmac.Init(std::string_view("first key")));
  // The known answer for this key can come out only if nothing of the first, longer key is left.
  ASSERT_TRUE(hmac.Init(std::string_view("Jefe")));
  std::array<uint8_t, 32> digest{};
  ASSERT_TRUE(
      hmac.Sign(base::as_byte_span("what do ya want for nothing?"), digest));
  EXPECT_EQ(FromHex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b9"
                    "64ec3843"),
            std::vector<uint8_t>(digest.begin(), digest.end()));
}

}  // namespace
}  // namespace crypto
