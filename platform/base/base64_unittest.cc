#include "base/base64.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

struct Vector {
  const char* plain;
  const char* encoded;
};

// Test vectors from RFC 4648, section 10.
constexpr Vector kRfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, RfcVectorsEncodeAndDecodeUnderBothPolicies) {
  for (const Vector& v : kRfcVectors) {
    SCOPED_TRACE(v.plain);
    EXPECT_EQ(v.encoded, Base64Encode(v.plain));
    EXPECT_EQ(v.encoded, Base64Encode(as_byte_span(v.plain)));
    std::string out = "old contents";
    Base64Encode(v.plain, &out);
    EXPECT_EQ(v.encoded, out);

    out = "old contents";
    ASSERT_TRUE(Base64Decode(v.encoded, &out));
    EXPECT_EQ(v.plain, out);
    out = "old contents";
    ASSERT_TRUE(Base64Decode(v.encoded, &out, Base64DecodePolicy::kForgiving));
    EXPECT_EQ(v.plain, out);

    std::optional<std::vector<uint8_t>> bytes = Base64Decode(v.encoded);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(v.plain), std::string(bytes->begin(), bytes->end()));
  }
}

TEST(Base64Test, UsesStandardAlphabet) {
  const std::vector<uint8_t> bytes = {0xfb, 0xff};
  EXPECT_EQ("+/8=", Base64Encode(bytes));
  EXPECT_EQ(bytes, Base64Decode("+/8="));
  // The URL-safe characters are not part of this alphabet.
  EXPECT_FALSE(Base64Decode("-_8="));
  std::string out;
  EXPECT_FALSE(Base64Decode("-_8=", &out, Base64DecodePolicy::kForgiving));

  // Every byte value survives a round trip.
  std::vector<uint8_t> all(256);
  for (size_t i = 0; i < all.size(); ++i)
    all[i] = static_cast<uint8_t>(i);
  const std::string encoded = Base64Encode(all);
  EXPECT_EQ(344u, encoded.size());
  EXPECT_EQ(std::string::npos, encoded.find_first_of("-_"));
  EXPECT_EQ(all, Base64Decode(encoded));
}

TEST(Base64Test, LeftoverBitsAreDroppedUnderBothPolicies) {
  // "Zh==" carries 12 bits of which the last 4 are not part of the byte;
  // "Zm9=" carries 18 bits with 2 left over.
  for (auto policy :
       {Base64DecodePolicy::kStrict, Base64DecodePolicy::kForgiving}) {
    std::string out;
    ASSERT_TRUE(Base64Decode("Zh==", &out, policy));
    EXPECT_EQ("f", out);
    ASSERT_TRUE(Base64Decode("Zm9=", &out, policy));
    EXPECT_EQ("fo", out);
    ASSERT_TRUE(Base64Decode("//==", &out, policy));
    EXPECT_EQ("\xff", out);
  }
}

TEST(Base64Test, StrictVersusForgiving) {
  struct Case {
    const char* input;
    bool strict_ok;
    bool forgiving_ok;
    const char* decoded;  // When forgiving_ok.
  } const kCases[] = {
      // Missing padding.
      {"Zg", false, true, "f"},
      {"Zm8", false, true, "fo"},
      {"Zm9vYg", false, true, "foob"},
      // Whitespace of every kind the forgiving decode drops, anywhere,
      // including inside and after the padding.
      {" Zm9v", false, true, "foo"},
      {"Zm9v ", false, true, "foo"},
      {"Zm9v\r\nYmFy", false, true, "foobar"},
      {"Z m 9 v", false, true, "foo"},
      {"\tZm\f8=", false, true, "fo"},
      {"Zg= =", false, true, "f"},
      {"Zg==\n", false, true, "f"},
      {"Zg\n", false, true, "f"},
      {" \t\r\n\f", false, true, ""},
      // Vertical tab is not ASCII whitespace to the forgiving decode.
      {"Zm9v\v", false, false, nullptr},
      // Padding that does not complete a multiple of 4.
      {"Zg=", false, false, nullptr},
      {"Zm8==", false, false, nullptr},
      {"Zm9v=", false, false, nullptr},
      {"Zg===", false, false, nullptr},
      {"Zm9v====", false, false, nullptr},
      {"====", false, false, nullptr},
      {"==", false, false, nullptr},
      {"=", false, false, nullptr},
      {"Z===", false, false, nullptr},
      // One character more than whole groups.
      {"Z", false, false, nullptr},
      {"Zm9vY", false, false, nullptr},
      {"Zm9vY===", false, false, nullptr},
      // '=' inside the data.
      {"Zg==Zg==", false, false, nullptr},
      {"Zm=v", false, false, nullptr},
      {"=Zm9", false, false, nullptr},
      // Characters outside the alphabet.
      {"Zm9v!A==", false, false, nullptr},
      {"Zm9v\xc3\xa9", false, false, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    std::string out = "untouched";
    EXPECT_EQ(c.strict_ok, Base64Decode(c.input, &out));
    EXPECT_EQ(c.strict_ok, Base64Decode(c.input).has_value());
    if (!c.strict_ok) {
      EXPECT_EQ("untouched", out);
    }

    out = "untouched";
    EXPECT_EQ(c.forgiving_ok,
              Base64Decode(c.input, &out, Base64DecodePolicy::kForgiving));
    EXPECT_EQ(c.forgiving_ok ? c.decoded : "untouched", out);
  }

  // An embedded NUL is a bad character, not the end of the input.
  std::string out = "untouched";
  EXPECT_FALSE(Base64Decode(std::string_view("Zg==\0", 5), &out,
                            Base64DecodePolicy::kForgiving));
  EXPECT_FALSE(Base64Decode(std::string_view("Zm8\0", 4), &out));
  EXPECT_EQ("untouched", out);
}

TEST(Base64Test, InputMayAliasOutput) {
  std::string s = "foobar";
  Base64Encode(s, &s);
  EXPECT_EQ("Zm9vYmFy", s);
  ASSERT_TRUE(Base64Decode(s, &s));
  EXPECT_EQ("foobar", s);
  s = " Zm9v YmE ";
  ASSERT_TRUE(Base64Decode(s, &s, Base64DecodePolicy::kForgiving));
  EXPECT_EQ("fooba", s);
}

}  // namespace
}  // namespace base
