/*
 * Checks the URL-safe base64 functions against known vectors, then at the edges of the format: the
 * alphabet, leftover bits, malformed text and a buffer that is both input and output. One table of
 * vectors drives both the encoding and the decoding test, so a new row is exercised in both
 * directions. Malformed input goes through both decoder overloads, because they call different
 * internal helpers.
 */
#include "base/base64url.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

// One plain text with its two encodings. They differ only in the trailing '=', so they are equal
// when the length of `plain` is a multiple of 3.
struct Vector {
  const char* plain;
  const char* padded;
  const char* unpadded;
};

// Test vectors from RFC 4648, section 10.
constexpr Vector kRfcVectors[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
};

TEST(Base64UrlTest, EncodesRfcVectorsWithAndWithoutPadding) {
  for (const Vector& v : kRfcVectors) {
    SCOPED_TRACE(v.plain);
    // Starts non-empty so that an encoder that appends instead of replacing fails; even the row
    // with empty input has to clear it.
    std::string out = "old contents";
    Base64UrlEncode(v.plain, Base64UrlEncodePolicy::INCLUDE_PADDING, &out);
    EXPECT_EQ(v.padded, out);
    // `out` still holds the padded form, so this call must also replace longer text with shorter:
    // "Zg==" becomes "Zg".
    Base64UrlEncode(v.plain, Base64UrlEncodePolicy::OMIT_PADDING, &out);
    EXPECT_EQ(v.unpadded, out);
  }
}

TEST(Base64UrlTest, DecodesRfcVectorsUnderEachPolicy) {
  for (const Vector& v : kRfcVectors) {
    SCOPED_TRACE(v.plain);
    std::string out;
    // Stops the test on a failed decode, since `out` would then hold an earlier result and the
    // comparison after it would mean nothing.
    ASSERT_TRUE(Base64UrlDecode(v.padded,
                                Base64UrlDecodePolicy::REQUIRE_PADDING, &out));
    EXPECT_EQ(v.plain, out);
    ASSERT_TRUE(
        Base64UrlDecode(v.padded, Base64UrlDecodePolicy::IGNORE_PADDING, &out));
    EXPECT_EQ(v.plain, out);
    ASSERT_TRUE(Base64UrlDecode(v.unpadded,
                                Base64UrlDecodePolicy::IGNORE_PADDING, &out));
    EXPECT_EQ(v.plain, out);
    ASSERT_TRUE(Base64UrlDecode(v.unpadded,
                                Base64UrlDecodePolicy::DISALLOW_PADDING, &out));
    EXPECT_EQ(v.plain, out);

    std::optional<std::vector<uint8_t>> bytes =
        Base64UrlDecode(v.unpadded, Base64UrlDecodePolicy::DISALLOW_PADDING);
    // Tests the optional and not the size: for the row with empty input, success is a set optional
    // that holds no bytes.
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(v.plain), std::string(bytes->begin(), bytes->end()));
  }
}

TEST(Base64UrlTest, UsesUrlSafeAlphabet) {
  // 0xfb 0xff encodes to "+/8=" in the standard alphabet.
  const std::vector<uint8_t> bytes = {0xfb, 0xff};
  std::string out;
  Base64UrlEncode(bytes, Base64UrlEncodePolicy::INCLUDE_PADDING, &out);
  // The bits 11111011 11111111, cut into sixes with two zero bits added, are 111110 (62, '-'),
  // 111111 (63, '_') and 111100 (60, '8').
  EXPECT_EQ("-_8=", out);
  Base64UrlEncode(bytes, Base64UrlEncodePolicy::OMIT_PADDING, &out);
  EXPECT_EQ("-_8", out);
  // A vector equals an optional only if the optional has a value, so this also checks that
  // decoding succeeded.
  EXPECT_EQ(bytes,
            Base64UrlDecode("-_8", Base64UrlDecodePolicy::DISALLOW_PADDING));

  // Every byte value survives a round trip.
  std::vector<uint8_t> all(256);
  for (size_t i = 0; i < all.size(); ++i)
    all[i] = static_cast<uint8_t>(i);
  // 256 bytes are 85 groups of three and one byte over, so the text has 342 characters and ends in
  // a partial group of two.
  Base64UrlEncode(all, Base64UrlEncodePolicy::OMIT_PADDING, &out);
  EXPECT_EQ(std::string::npos, out.find_first_of("+/="));
  EXPECT_EQ(all, Base64UrlDecode(out, Base64UrlDecodePolicy::IGNORE_PADDING));
}

// Decoding is not one-to-one: "Zg" and "Zh" both give "f". Two different texts can therefore stand
// for the same bytes.
TEST(Base64UrlTest, AcceptsNonZeroUnusedBits) {
  // "Zh" carries 12 bits; the last 4 are not part of the byte.
  EXPECT_EQ(std::vector<uint8_t>{'f'},
            Base64UrlDecode("Zh", Base64UrlDecodePolicy::IGNORE_PADDING));
  // '9' is 61 (111101) where the encoder would write '8', 60 (111100). Three characters carry 18
  // bits for 2 bytes, so the last two bits are dropped.
  EXPECT_EQ(std::vector<uint8_t>({'f', 'o'}),
            Base64UrlDecode("Zm9=", Base64UrlDecodePolicy::REQUIRE_PADDING));
}

TEST(Base64UrlTest, RejectsMalformedInput) {
  using P = Base64UrlDecodePolicy;
  struct Case {
    const char* input;
    P policy;
  } const kCases[] = {
      // Characters outside the URL-safe alphabet.
      {"Zm9v!", P::IGNORE_PADDING},
      {"+_8", P::IGNORE_PADDING},
      {"-/8", P::IGNORE_PADDING},
      {"Zm9v Yg", P::IGNORE_PADDING},
      {"Zm9v\nYg", P::IGNORE_PADDING},
      {"Zm9v\tYg", P::IGNORE_PADDING},
      {" Zm9v", P::IGNORE_PADDING},
      {"Zm9v\xc3\xa9", P::IGNORE_PADDING},
      // Padding where it is disallowed.
      {"Zg==", P::DISALLOW_PADDING},
      {"Zm8=", P::DISALLOW_PADDING},
      // Padding missing where it is required.
      {"Zg", P::REQUIRE_PADDING},
      {"Zm8", P::REQUIRE_PADDING},
      {"Zm9vYg", P::REQUIRE_PADDING},
      // Wrong padding, under every policy that allows it.
      {"Zg=", P::IGNORE_PADDING},
      {"Zg=", P::REQUIRE_PADDING},
      {"Zg===", P::IGNORE_PADDING},
      {"Zm8==", P::IGNORE_PADDING},
      {"Zm9v====", P::IGNORE_PADDING},
      {"Zm9v=", P::IGNORE_PADDING},
      {"====", P::IGNORE_PADDING},
      {"=", P::IGNORE_PADDING},
      {"Z===", P::REQUIRE_PADDING},
      // Length 4n+1 leaves a lone character.
      {"Z", P::IGNORE_PADDING},
      {"Zm9vY", P::IGNORE_PADDING},
      {"Zm9vY", P::DISALLOW_PADDING},
      // '=' inside the data.
      {"Zg==Zg==", P::IGNORE_PADDING},
      {"Zm=v", P::IGNORE_PADDING},
      {"Z=9vYg==", P::REQUIRE_PADDING},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    // A marker value, so that a decoder that clears or partly fills `out` before it meets the bad
    // character is caught.
    std::string out = "untouched";
    EXPECT_FALSE(Base64UrlDecode(c.input, c.policy, &out));
    EXPECT_EQ("untouched", out);
    EXPECT_FALSE(Base64UrlDecode(c.input, c.policy));
  }

  // An embedded NUL is a bad character, not the end of the input.
  EXPECT_FALSE(Base64UrlDecode(std::string_view("Zg\0A", 4),
                               Base64UrlDecodePolicy::IGNORE_PADDING));
}

TEST(Base64UrlTest, InputMayAliasOutput) {
  std::string s = "foobar";
  // The input views the same string that is overwritten, so the result has to be complete before
  // `s` changes. Here 6 characters grow to 8, and the decode below shrinks them again.
  Base64UrlEncode(s, Base64UrlEncodePolicy::OMIT_PADDING, &s);
  EXPECT_EQ("Zm9vYmFy", s);
  ASSERT_TRUE(Base64UrlDecode(s, Base64UrlDecodePolicy::DISALLOW_PADDING, &s));
  EXPECT_EQ("foobar", s);
}

}  // namespace
}  // namespace base
