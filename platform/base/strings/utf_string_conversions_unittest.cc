/*
 * Checks the conversions between UTF-8, UTF-16 and wide strings, both for valid text and for the
 * replacement of bad input. The valid text is spelled once per encoding, so each direction is
 * compared with a fixed result as well as by round trip. Bad input runs from tables through the
 * bool forms, which must return false and still fill the output. Wide expectations depend on the
 * size of wchar_t.
 */
#include "base/strings/utf_string_conversions.h"

#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

// "aé€😀": one, two, three and four UTF-8 bytes; the last needs a surrogate
// pair in UTF-16.
constexpr char kUtf8[] = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
constexpr char16_t kUtf16[] = u"a\u00e9\u20ac\U0001F600";

TEST(UTFStringConversionsTest, ValidTextRoundTrips) {
  EXPECT_EQ(kUtf16, UTF8ToUTF16(kUtf8));
  EXPECT_EQ(kUtf8, UTF16ToUTF8(kUtf16));
  EXPECT_EQ(L"a\u00e9\u20ac\U0001F600", UTF8ToWide(kUtf8));
  EXPECT_EQ(kUtf8, WideToUTF8(L"a\u00e9\u20ac\U0001F600"));
  // The emoji takes two units where wchar_t is 2 bytes, hence 5 units against 4.
  EXPECT_EQ(sizeof(wchar_t) == 2 ? 5u : 4u, UTF8ToWide(kUtf8).size());

  // Edges of each encoding length, and embedded NULs.
  const std::u16string edges = std::u16string(u"\u007f\u0080\u07ff\u0800") +
                               u'\0' + u"\uffff\U00010000\U0010FFFF";
  EXPECT_EQ(edges, UTF8ToUTF16(UTF16ToUTF8(edges)));
  // The first literal holds 1 + 2 + 2 + 3 = 8 bytes; the NUL is added as a char because a literal
  // read through a pointer would end there.
  EXPECT_EQ(std::string("\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80", 8) + '\0' +
                "\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
            UTF16ToUTF8(edges));

  std::u16string out16 = u"old";
  // The size leaves out the terminator, which would otherwise be converted as an embedded NUL.
  EXPECT_TRUE(UTF8ToUTF16(kUtf8, sizeof(kUtf8) - 1, &out16));
  EXPECT_EQ(kUtf16, out16);
  std::string out8 = "old";
  // Empty input is a success and must still clear the old contents.
  EXPECT_TRUE(UTF16ToUTF8(u"", 0, &out8));
  EXPECT_EQ("", out8);
  std::wstring wide;
  EXPECT_TRUE(UTF8ToWide(kUtf8, sizeof(kUtf8) - 1, &wide));
  EXPECT_TRUE(WideToUTF8(wide.data(), wide.size(), &out8));
  EXPECT_EQ(kUtf8, out8);
}

TEST(UTFStringConversionsTest, InvalidUTF8BecomesReplacementCharacters) {
  struct Case {
    // Some literals are split because a hex escape takes in every hex digit after it: "\xbfb"
    // would be one escape.
    std::string_view input;
    // One U+FFFD stands for the longest run that could still begin a valid sequence. E2 82 gives
    // one, but E0 80 80 gives three, since 80 cannot follow E0 and each byte then fails alone.
    std::u16string_view expected;
  } const kCases[] = {
      {"\x80", u"\ufffd"},  // Lone trail byte.
      {"a\xbf"
       "b",
       u"a\ufffd"
       "b"},                                    // Trail byte between ASCII.
      {"\xc0\x80", u"\ufffd\ufffd"},            // Overlong NUL.
      {"\xc1\xbf", u"\ufffd\ufffd"},            // Overlong 0x7f.
      {"\xe0\x80\x80", u"\ufffd\ufffd\ufffd"},  // Overlong, 3 bytes.
      {"\xf0\x80\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // Overlong, 4 bytes.
      {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},            // Encoded surrogate.
      {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // Past U+10FFFF.
      {"\xf5\x80", u"\ufffd\ufffd"},  // Lead byte never valid.
      {"\xff", u"\ufffd"},
      {"\xe2\x82", u"\ufffd"},  // Truncated at the end.
      {"\xe2\x82"
       "a",
       u"\ufffd"
       "a"},  // Truncated before ASCII.
      {"\xf0\x9f\x98", u"\ufffd"},
      {"\xf0\x9f\x98\xe2\x82\xac", u"\ufffd\u20ac"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    std::u16string out16;
    EXPECT_FALSE(UTF8ToUTF16(c.input.data(), c.input.size(), &out16));
    EXPECT_EQ(c.expected, out16);
    std::wstring wide;
    EXPECT_FALSE(UTF8ToWide(c.input.data(), c.input.size(), &wide));
    // Compared as UTF-8, so one table serves both widths of wchar_t.
    EXPECT_EQ(UTF16ToUTF8(c.expected), WideToUTF8(wide));
  }
}

TEST(UTFStringConversionsTest, UnpairedSurrogatesBecomeReplacementCharacters) {
  struct Case {
    std::u16string input;
    const char* expected;
  } const kCases[] = {
      {std::u16string(1, u'\xd800'), "\xef\xbf\xbd"},
      {std::u16string(1, u'\xdc00'), "\xef\xbf\xbd"},
      {std::u16string({u'a', u'\xd83d'}), "a\xef\xbf\xbd"},
      {std::u16string({u'\xd83d', u'a'}),
       "\xef\xbf\xbd"
       "a"},
      {std::u16string({u'\xde00', u'\xd83d'}), "\xef\xbf\xbd\xef\xbf\xbd"},
      {std::u16string({u'\xd83d', u'\xd83d', u'\xde00'}),
       "\xef\xbf\xbd\xf0\x9f\x98\x80"},
  };
  for (const Case& c : kCases) {
    std::string out;
    EXPECT_FALSE(UTF16ToUTF8(c.input.data(), c.input.size(), &out));
    EXPECT_EQ(c.expected, out);
    const std::wstring wide(c.input.begin(), c.input.end());
    // The units were copied one for one, which is UTF-16 only if wchar_t is 2 bytes; in UTF-32
    // even a proper pair is two invalid values.
    if constexpr (sizeof(wchar_t) == 2) {
      EXPECT_FALSE(WideToUTF8(wide.data(), wide.size(), &out));
      EXPECT_EQ(c.expected, out);
    }
  }
}

#if !defined(_WIN32)
// wchar_t holds UTF-32 here.
TEST(UTFStringConversionsTest, InvalidUTF32WideBecomesReplacementCharacters) {
  // A surrogate, the first value past U+10FFFF and one with all bits set; each must give its own
  // U+FFFD.
  const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xD800),
                         static_cast<wchar_t>(0x110000),
                         static_cast<wchar_t>(-1), L'b'};
  std::string out;
  EXPECT_FALSE(WideToUTF8(bad, std::size(bad), &out));
  EXPECT_EQ(
      "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
      "b",
      out);
}
#endif

}  // namespace
}  // namespace base
