/*
 * Compares SHA1Hash() with known digests, written as hex so that a mismatch is readable in the
 * test output.
 */
#include "crypto/sha1.h"

#include <string>

#include "gtest/gtest.h"

namespace crypto {
namespace {

// Writes the high half of each byte first, so 0xda becomes "da" and 20 bytes become 40 digits.
std::string ToHex(const std::array<uint8_t, kSHA1Length>& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xf];
  }
  return out;
}

// FIPS 180 examples, the empty message and one longer than a block.
TEST(SHA1Test, KnownDigests) {
  // The third message has 56 bytes. SHA-1's padding needs at least 9 more, which makes 65 and
  // spills into a second 64-byte block.
  struct Case {
    std::string data;
    const char* hex;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) {
    std::optional<std::array<uint8_t, kSHA1Length>> digest = SHA1Hash(c.data);
    ASSERT_TRUE(digest.has_value()) << c.data.size();
    EXPECT_EQ(ToHex(*digest), c.hex) << c.data.size();
  }
}

}  // namespace
}  // namespace crypto
