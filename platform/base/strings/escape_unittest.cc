#include "base/strings/escape.h"

#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(EscapeTest, EscapeQueryParamValue) {
  const struct {
    const char* input;
    const char* with_plus;
    const char* without_plus;
  } kCases[] = {
      {"", "", ""},
      {"AZaz09", "AZaz09", "AZaz09"},
      {"!'()*-._~", "!'()*-._~", "!'()*-._~"},
      {"a b", "a+b", "a%20b"},
      {"+", "%2B", "%2B"},
      {"a=1&b=2", "a%3D1%26b%3D2", "a%3D1%26b%3D2"},
      {"%", "%25", "%25"},
      {"/?#[]@:;,$\"<>\\^`{|}",
       "%2F%3F%23%5B%5D%40%3A%3B%2C%24%22%3C%3E%5C%5E%60%7B%7C%7D",
       "%2F%3F%23%5B%5D%40%3A%3B%2C%24%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"\t\r\n\x7f", "%09%0D%0A%7F", "%09%0D%0A%7F"},
      // Each byte of a UTF-8 character on its own, hex in upper case.
      {"\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9", "%C3%A9t%C3%A9"},
      {"\xf0\x9f\x98\x80", "%F0%9F%98%80", "%F0%9F%98%80"},
      {"\xff", "%FF", "%FF"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.with_plus, EscapeQueryParamValue(c.input, true));
    EXPECT_EQ(c.without_plus, EscapeQueryParamValue(c.input, false));
  }
  EXPECT_EQ("a%00b", EscapeQueryParamValue(std::string_view("a\0b", 3), true));
}

constexpr UnescapeRule::Type kAllRules =
    UnescapeRule::NORMAL | UnescapeRule::SPACES |
    UnescapeRule::PATH_SEPARATORS |
    UnescapeRule::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS |
    UnescapeRule::REPLACE_PLUS_WITH_SPACE;

TEST(EscapeTest, QueryEscapingRoundTrips) {
  // With every rule, printable ASCII and valid UTF-8 come back as they were,
  // whichever way spaces were escaped.
  std::string printable;
  for (int i = 0x20; i < 0x7f; ++i)
    printable.push_back(static_cast<char>(i));
  const std::string texts[] = {
      printable,
      "caf\xc3\xa9 \xe2\x82\xac / \xf0\x9f\x98\x80?a=1&b=%",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(text, UnescapeURLComponent(EscapeQueryParamValue(text, true),
                                         kAllRules));
    EXPECT_EQ(text, UnescapeURLComponent(EscapeQueryParamValue(text, false),
                                         kAllRules));
  }

  // Control characters, and high bytes that make no valid UTF-8 (no two
  // neighbours in this run form a sequence), stay escaped.
  std::string never;
  for (int i = 0; i < 0x20; ++i)
    never.push_back(static_cast<char>(i));
  never.push_back('\x7f');
  for (int i = 0x80; i < 0x100; ++i)
    never.push_back(static_cast<char>(i));
  const std::string escaped = EscapeQueryParamValue(never, true);
  EXPECT_EQ(escaped, UnescapeURLComponent(escaped, kAllRules));
}

TEST(EscapeTest, NoneLeavesTextAlone) {
  EXPECT_EQ("a%20b+%41%2F%",
            UnescapeURLComponent("a%20b+%41%2F%", UnescapeRule::NONE));
}

TEST(EscapeTest, NormalUnescapesOrdinaryCharacters) {
  const struct {
    const char* input;
    const char* output;
  } kCases[] = {
      {"", ""},
      {"plain", "plain"},
      {"%41%42%43", "ABC"},
      {"%61%7a%7A", "azz"},
      {"%2d%2E%5f%7e", "-._~"},
      {"%3D%3b%3A%40%2C%24%5B%5D%21%27%28%29%2A", "=;:@,$[]!'()*"},
      {"%22%3C%3E%5E%60%7B%7C%7D", "\"<>^`{|}"},
      // Malformed escapes stay as they are.
      {"%", "%"},
      {"%4", "%4"},
      {"100%", "100%"},
      {"%zz", "%zz"},
      {"%4g", "%4g"},
      {"%%41", "%A"},
      {"%%%", "%%%"},
      {"%-1", "%-1"},
      {"% 41", "% 41"},
      // Raw bytes pass through, whatever they are.
      {"a b+c", "a b+c"},
      {"\x01\x7f\xff", "\x01\x7f\xff"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.output, UnescapeURLComponent(c.input, UnescapeRule::NORMAL));
  }
}

TEST(EscapeTest, SpecialCharactersNeedTheirRule) {
  using R = UnescapeRule;
  const struct {
    const char* input;
    const char* unescaped;
    R::Type rule;
  } kCases[] = {
      {"%20", " ", R::SPACES},
      {"%23", "#", R::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS},
      {"%25", "%", R::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS},
      {"%26", "&", R::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS},
      {"%2B", "+", R::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS},
      {"%2b", "+", R::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS},
      {"%3F", "?", R::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS},
      {"%2F", "/", R::PATH_SEPARATORS},
      {"%2f", "/", R::PATH_SEPARATORS},
      {"%5C", "\\", R::PATH_SEPARATORS},
  };
  const R::Type kRules[] = {R::NORMAL, R::SPACES, R::PATH_SEPARATORS,
                            R::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS,
                            R::REPLACE_PLUS_WITH_SPACE};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    for (R::Type rules : kRules) {
      SCOPED_TRACE(rules);
      // A rule on its own still unescapes the ordinary characters.
      const std::string input = std::string("%41") + c.input;
      const std::string expected =
          std::string("A") + (rules == c.rule ? c.unescaped : c.input);
      EXPECT_EQ(expected, UnescapeURLComponent(input, rules));
      EXPECT_EQ(expected, UnescapeURLComponent(input, rules | R::NORMAL));
    }
  }

  // "%2525" unescapes once, to "%25", not on to "%".
  EXPECT_EQ("%25", UnescapeURLComponent(
                       "%2525", R::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS));
}

TEST(EscapeTest, ControlCharactersAreNeverUnescaped) {
  for (const char* input :
       {"%00", "%01", "%09", "%0A", "%0d", "%1B", "%1f", "%7F", "%7f"}) {
    SCOPED_TRACE(input);
    EXPECT_EQ(input, UnescapeURLComponent(input, kAllRules));
  }
  EXPECT_EQ("a%00b c", UnescapeURLComponent("%61%00%62%20%63", kAllRules));
}

TEST(EscapeTest, ReplacePlusWithSpace) {
  EXPECT_EQ("a+b", UnescapeURLComponent("a+b", UnescapeRule::NORMAL));
  EXPECT_EQ("a b",
            UnescapeURLComponent("a+b", UnescapeRule::REPLACE_PLUS_WITH_SPACE));
  // An escaped plus is a plus, or stays escaped; never a space.
  EXPECT_EQ("  %2B", UnescapeURLComponent(
                         "++%2B", UnescapeRule::REPLACE_PLUS_WITH_SPACE));
  EXPECT_EQ(
      " +",
      UnescapeURLComponent(
          "+%2B", UnescapeRule::REPLACE_PLUS_WITH_SPACE |
                      UnescapeRule::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS));
  // A literal plus comes through as a space even where an escaped space
  // would not.
  EXPECT_EQ(" %20", UnescapeURLComponent(
                        "+%20", UnescapeRule::REPLACE_PLUS_WITH_SPACE));
}

TEST(EscapeTest, Utf8IsUnescapedOnlyWhenValid) {
  const struct {
    const char* input;
    const char* output;
  } kCases[] = {
      // Valid sequences of each length, at the edges of the ranges.
      {"%C2%80", "\xc2\x80"},
      {"caf%C3%A9", "caf\xc3\xa9"},
      {"%c3%a9", "\xc3\xa9"},
      {"%DF%BF", "\xdf\xbf"},
      {"%E0%A0%80", "\xe0\xa0\x80"},
      {"%E2%82%AC", "\xe2\x82\xac"},
      {"%ED%9F%BF", "\xed\x9f\xbf"},
      {"%EF%BF%BF", "\xef\xbf\xbf"},
      {"%F0%90%80%80", "\xf0\x90\x80\x80"},
      {"%F0%9F%98%80", "\xf0\x9f\x98\x80"},
      {"%F4%8F%BF%BF", "\xf4\x8f\xbf\xbf"},
      // Lone continuation bytes and bytes that never start a sequence.
      {"%80", "%80"},
      {"%BF", "%BF"},
      {"%FE", "%FE"},
      {"%FF", "%FF"},
      // Overlong forms.
      {"%C0%AF", "%C0%AF"},
      {"%C1%BF", "%C1%BF"},
      {"%E0%80%AF", "%E0%80%AF"},
      {"%E0%9F%BF", "%E0%9F%BF"},
      {"%F0%80%80%AF", "%F0%80%80%AF"},
      {"%F0%8F%BF%BF", "%F0%8F%BF%BF"},
      // Surrogates.
      {"%ED%A0%80", "%ED%A0%80"},
      {"%ED%BF%BF", "%ED%BF%BF"},
      // Past U+10FFFF.
      {"%F4%90%80%80", "%F4%90%80%80"},
      {"%F5%80%80%80", "%F5%80%80%80"},
      // Cut short, by the end, by a raw byte or by another character.
      {"%C3", "%C3"},
      {"%E2%82", "%E2%82"},
      {"%F0%9F%98", "%F0%9F%98"},
      {"%C3\xa9", "%C3\xa9"},
      {"%C3A", "%C3A"},
      {"%E2%82%41", "%E2%82A"},
      {"%C3%A", "%C3%A"},
      // A mixed run: each valid sequence on its own.
      {"%E2%C3%A9", "%E2\xc3\xa9"},
      {"%C3%A9%A9", "\xc3\xa9%A9"},
      {"%C3%A9%FF%E2%82%AC", "\xc3\xa9%FF\xe2\x82\xac"},
      {"%F0%9F%C3%A9%98%80", "%F0%9F\xc3\xa9%98%80"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.output, UnescapeURLComponent(c.input, UnescapeRule::NORMAL));
  }
}

TEST(EscapeTest, SpoofingCodePointsStayEscaped) {
  const struct {
    const char* escaped;
    const char* raw;  // The same code point's UTF-8, never produced.
  } kBlocked[] = {
      {"%D8%9C", "\xd8\x9c"},                // U+061C
      {"%E1%85%9F", "\xe1\x85\x9f"},         // U+115F
      {"%E1%85%A0", "\xe1\x85\xa0"},         // U+1160
      {"%E2%80%8E", "\xe2\x80\x8e"},         // U+200E
      {"%E2%80%8F", "\xe2\x80\x8f"},         // U+200F
      {"%E2%80%AA", "\xe2\x80\xaa"},         // U+202A
      {"%E2%80%AB", "\xe2\x80\xab"},         // U+202B
      {"%E2%80%AC", "\xe2\x80\xac"},         // U+202C
      {"%E2%80%AD", "\xe2\x80\xad"},         // U+202D
      {"%E2%80%AE", "\xe2\x80\xae"},         // U+202E
      {"%E2%81%A6", "\xe2\x81\xa6"},         // U+2066
      {"%E2%81%A7", "\xe2\x81\xa7"},         // U+2067
      {"%E2%81%A8", "\xe2\x81\xa8"},         // U+2068
      {"%E2%81%A9", "\xe2\x81\xa9"},         // U+2069
      {"%E3%85%A4", "\xe3\x85\xa4"},         // U+3164
      {"%EF%BE%A0", "\xef\xbe\xa0"},         // U+FFA0
      {"%F0%9F%94%8F", "\xf0\x9f\x94\x8f"},  // U+1F50F
      {"%F0%9F%94%90", "\xf0\x9f\x94\x90"},  // U+1F510
      {"%F0%9F%94%92", "\xf0\x9f\x94\x92"},  // U+1F512
      {"%f0%9f%94%93", "\xf0\x9f\x94\x93"},  // U+1F513, lower-case hex
  };
  for (const auto& c : kBlocked) {
    SCOPED_TRACE(c.escaped);
    // Kept exactly as written, while what is around it is unescaped.
    const std::string input = std::string("%61") + c.escaped + "%62";
    EXPECT_EQ(std::string("a") + c.escaped + "b",
              UnescapeURLComponent(input, kAllRules));
    // Raw in the input, they are not this function's business.
    EXPECT_EQ(c.raw, UnescapeURLComponent(c.raw, kAllRules));
  }

  // Their neighbours are fine.
  const struct {
    const char* escaped;
    const char* raw;
  } kNeighbours[] = {
      {"%D8%9B", "\xd8\x9b"},                // U+061B
      {"%E2%80%8D", "\xe2\x80\x8d"},         // U+200D
      {"%E2%80%90", "\xe2\x80\x90"},         // U+2010
      {"%E2%80%A9", "\xe2\x80\xa9"},         // U+2029
      {"%E2%80%AF", "\xe2\x80\xaf"},         // U+202F
      {"%E2%81%A5", "\xe2\x81\xa5"},         // U+2065
      {"%E2%81%AA", "\xe2\x81\xaa"},         // U+206A
      {"%F0%9F%94%91", "\xf0\x9f\x94\x91"},  // U+1F511, a key
      {"%F0%9F%94%94", "\xf0\x9f\x94\x94"},  // U+1F514
  };
  for (const auto& c : kNeighbours) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(c.raw, UnescapeURLComponent(c.escaped, UnescapeRule::NORMAL));
  }
}

}  // namespace
}  // namespace base
