/*
 * Checks String's null and empty rules, clamping, hashing, conversions and searches, along with
 * the HashMap and Vector built around the same engine behavior.
 */
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"

#include "gtest/gtest.h"
#include "third_party/blink/renderer/platform/wtf/hash_map.h"
#include "third_party/blink/renderer/platform/wtf/vector.h"

namespace WTF {
namespace {

TEST(WTFStringTest, NullAndEmptyDiffer) {
  String null_string;
  String empty(u"");
  EXPECT_TRUE(null_string.IsNull());
  EXPECT_FALSE(empty.IsNull());
  EXPECT_TRUE(null_string.empty());
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(null_string.length(), 0u);
  // The casts choose between the two pointer constructors, since a bare nullptr would be
  // ambiguous.
  EXPECT_TRUE(String(static_cast<const char*>(nullptr)).IsNull());
  EXPECT_TRUE(String(static_cast<const char16_t*>(nullptr)).IsNull());
  EXPECT_FALSE(String(u"", 0).IsNull());
  // Equality compares characters only.
  EXPECT_EQ(null_string, empty);
  // The null string reports 0 though it equals the empty one, whose hash is not 0; DefaultHash
  // bridges that gap for the tables.
  EXPECT_EQ(null_string.Hash(), 0u);
}

TEST(WTFStringTest, SubstringsAreClamped) {
  String text(u"grammar");
  struct Case {
    size_t start;
    size_t length;
    const char16_t* expected;
  };
  // Covers a start inside, exactly at and beyond the 7 characters, and lengths of zero, too many
  // and kNotFound.
  const Case cases[] = {
      {0, 3, u"gra"}, {3, kNotFound, u"mmar"},    {5, 100, u"ar"}, {7, 1, u""},
      {100, 2, u""},  {0, kNotFound, u"grammar"}, {2, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    String sub = text.Substring(c.start, c.length);
    // Needed separately, because the equality below would also accept a null string where an empty
    // one is expected.
    EXPECT_FALSE(sub.IsNull());
    EXPECT_EQ(sub, String(c.expected));
  }
  EXPECT_TRUE(String().Substring(0, 3).IsNull());
}

TEST(WTFStringTest, HashIsTwentyFourBitsNeverZeroAndFollowsTheText) {
  Vector<String> texts = {String(u""), String(u"a"), String(u"ab"),
                          String(u"The same text."), String(u"\ufffc\u2028")};
  for (const String& text : texts) {
    unsigned hash = text.Hash();
    EXPECT_NE(hash, 0u);
    EXPECT_LT(hash, 1u << 24);
    // The copy has its own Impl with nothing cached, so its hash is computed afresh from the
    // characters.
    EXPECT_EQ(hash, String(std::u16string(text.View())).Hash());
  }
  EXPECT_NE(String(u"ab").Hash(), String(u"ba").Hash());

  HashMap<String, int> map;
  map[String(u"key")] = 1;
  EXPECT_TRUE(map.Contains(String(std::u16string(u"key"))));
  EXPECT_FALSE(map.Contains(String(u"other")));
  // Equal keys are one key, the null and the empty string too.
  map[String()] = 2;
  EXPECT_TRUE(map.Contains(String(u"")));
  // Overwrites the entry made under the null string, so the map holds just "key" and this shared
  // one.
  map[String(u"")] = 3;
  EXPECT_EQ(map.size(), 2u);
}

TEST(WTFStringTest, ConversionsAndSearch) {
  String text = String::FromUTF8("caf\xc3\xa9 \xf0\x9f\x98\x80");
  // Three letters, the accented letter and the space make 5 code units, and the pair adds 2.
  EXPECT_EQ(text.length(), 7u);  // the emoji is a surrogate pair
  EXPECT_EQ(text.Utf8(), "caf\xc3\xa9 \xf0\x9f\x98\x80");
  EXPECT_TRUE(String::FromUTF8("\xff").IsNull());
  // A lone surrogate becomes U+FFFD in UTF-8.
  const char16_t lone[] = {u'a', 0xD800, u'b'};
  EXPECT_EQ(String(lone, 3).Utf8(),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(String("Latin-1 \xe9").length(), 9u);
  EXPECT_EQ(String("Latin-1 \xe9")[8], u'\u00e9');
  EXPECT_EQ(text.find(u' '), 4u);
  EXPECT_EQ(text.find(u'x'), kNotFound);
  // The search starts at index 1, but the result counts from the start of the string.
  EXPECT_EQ(String(u"abcabc").Find(u"ca", 1), 2u);
  EXPECT_TRUE(String(u"abc").StartsWith(u"ab"));
  EXPECT_TRUE(String(u"abc").EndsWith(u"bc"));
  EXPECT_FALSE(String(u"abc").EndsWith(u"abcd"));
}

TEST(WTFVectorTest, GrowsByAQuarterPlusOne) {
  Vector<int> v;
  std::vector<size_t> capacities;
  for (int i = 0; i < 40; ++i) {
    size_t before = v.capacity();
    v.push_back(i);
    // A changed capacity means that this push_back had to grow the array.
    if (v.capacity() != before)
      capacities.push_back(v.capacity());
  }
  // Each step is c + c / 4 + 1 in integer division, after a first step raised to 4: 4 + 1 + 1 = 6,
  // 8 + 2 + 1 = 11, 37 + 9 + 1 = 47. The last holds all 40 elements. Exact values rely on reserve
  // allocating just what it is asked for.
  EXPECT_EQ(capacities,
            (std::vector<size_t>{4, 6, 8, 11, 14, 18, 23, 29, 37, 47}));
}

}  // namespace
}  // namespace WTF
