/*
 * Checks that lowering and case-insensitive comparison change nothing but the letters 'A' to 'Z'.
 */
#include "base/strings/string_util.h"

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(StringUtilTest, LowersAndComparesAsciiOnly) {
  EXPECT_EQ(ToLowerASCII("Content-TYPE 09@[`{"), "content-type 09@[`{");
  // Bytes outside ASCII stay as they are.
  EXPECT_EQ(ToLowerASCII("\xC3\x89T\xC3\xA9"), "\xC3\x89t\xC3\xA9");

  // '@' and '`', '[' and '{', and the bytes 0x89 and 0xA9 differ by 0x20 just as 'A' and 'a' do,
  // so folding that bit blindly would make them equal.
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"Cookie", "cookie", true},
      {"COOKIE", "cOoKiE", true},
      {"Cookie", "Cookies", false},
      {"Cookies", "Cookie", false},
      {"a", "", false},
      {"@", "`", false},
      {"[", "{", false},
      {"\xC3\x89", "\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(EqualsCaseInsensitiveASCII(c.a, c.b), c.equal);
  }
}

}  // namespace
}  // namespace base
