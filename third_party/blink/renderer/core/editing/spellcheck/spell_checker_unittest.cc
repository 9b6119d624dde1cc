/*
 * Checks how SplitGrammarSegments breaks text into trimmed segments, each with a start offset in
 * UTF-16 units and a key that GrammarSegmentKey computes from the segment's text. Split reduces a
 * result to pairs of text and start for exact comparison, while ExpectWellFormed checks the rules
 * that hold for any input. The tests cover paragraph breaks, sentences, cuts by length and what
 * becomes of the text once the segment limit is reached. They share no state, so their order does
 * not matter.
 */
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"

#include <string>
#include <utility>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

using Pieces = std::vector<std::pair<std::u16string, int32_t>>;

// Checks the keys on the way, so that expected values need only list text and start. It returns a
// value, which rules out ASSERT macros here.
Pieces Split(const String& text, int32_t max = kMaxGrammarSegments) {
  Pieces pieces;
  for (const GrammarSegment& segment : SplitGrammarSegments(text, max)) {
    EXPECT_EQ(segment.key, GrammarSegmentKey(segment.text));
    pieces.emplace_back(std::u16string(segment.text.View()), segment.start);
  }
  return pieces;
}

// What every result must be: starts strictly increasing, texts trimmed,
// non-empty, at most 1000 units and equal to the field at their start.
void ExpectWellFormed(const String& text, const Vector<GrammarSegment>& out) {
  // One below the lowest possible start, so that a first segment at offset 0 passes the strict
  // comparison.
  int64_t last_start = -1;
  for (const GrammarSegment& segment : out) {
    SCOPED_TRACE(segment.start);
    EXPECT_GT(segment.start, last_start);
    last_start = segment.start;
    // Has to stop before the index reads below, which need at least one unit. ASSERT leaves only
    // this helper; the calling test goes on.
    ASSERT_FALSE(segment.text.empty());
    EXPECT_LE(segment.text.length(), kMaxGrammarSegmentLength);
    EXPECT_FALSE(IsGrammarWhitespace(segment.text[0]));
    EXPECT_FALSE(IsGrammarWhitespace(segment.text[segment.text.length() - 1]));
    EXPECT_EQ(segment.text.View(),
              text.View().substr(segment.start, segment.text.length()));
    // WTF's default integer hash traits reserve 0 and -1 for empty and deleted slots, so neither
    // could be a key in such a table.
    EXPECT_NE(segment.key, 0);
    EXPECT_NE(segment.key, -1);
  }
}

std::u16string Repeat(char16_t c, size_t n) {
  return std::u16string(n, c);
}

struct SplitCase {
  const char* name;
  std::u16string text;
  int32_t max;
  Pieces expected;
};

// Two adjacent line breaks end a paragraph, and CR LF counts as one break. So "one\r\n\r\ntwo"
// splits, with the second start at 3 + 4 = 7, while "one\r\ntwo" and "one\n \ntwo" stay whole.
TEST(GrammarSegmentsTest, Table) {
  // The lengths sit around the limits. 118 + 2 + 119 + 1 = 240 units stay one segment; one more b
  // makes 241, and the paragraph falls into sentences, the second at 118 + 2 = 120. x950, a space
  // and y549 make 1,500 units, which must be cut; the space is trimmed, so the next start is 951.
  const std::u16string a118 = Repeat(u'a', 118);
  const std::u16string b119 = u"B" + Repeat(u'b', 118);
  const std::u16string x950 = Repeat(u'x', 950);
  const std::u16string y549 = Repeat(u'y', 549);
  const SplitCase cases[] = {
      {"empty", u"", 64, {}},
      {"limit 0", u"word", 0, {}},
      {"negative limit", u"word", -3, {}},
      {"whitespace only", u" \t\r\n\n \u00a0 \n", 64, {}},
      {"one line feed", u"one\ntwo", 64, {{u"one\ntwo", 0}}},
      {"one CR LF", u"one\r\ntwo", 64, {{u"one\r\ntwo", 0}}},
      {"two LF", u"one\n\ntwo", 64, {{u"one", 0}, {u"two", 5}}},
      {"CR LF CR LF", u"one\r\n\r\ntwo", 64, {{u"one", 0}, {u"two", 7}}},
      {"CR CR", u"one\r\rtwo", 64, {{u"one", 0}, {u"two", 5}}},
      {"LF CR", u"one\n\rtwo", 64, {{u"one", 0}, {u"two", 5}}},
      {"LF space LF", u"one\n \ntwo", 64, {{u"one\n \ntwo", 0}}},
      {"trimmed",
       u" \t\u00a0one two\u00a0\t \n\n\t three ",
       64,
       {{u"one two", 3}, {u"three", 17}}},
      // Only the five code units above are whitespace or breaks.
      {"other spaces stay",
       u"\u000bone\u000c\u2028\u2028two\u2028",
       64,
       {{u"\u000bone\u000c\u2028\u2028two\u2028", 0}}},
      {"object replacement",
       u"see \ufffc here\n\n\ufffc",
       64,
       {{u"see \ufffc here", 0}, {u"\ufffc", 12}}},
      {"paragraph of 240",
       a118 + u". " + b119 + u".",
       64,
       {{a118 + u". " + b119 + u".", 0}}},
      {"paragraph of 241",
       a118 + u". " + b119 + u"b.",
       64,
       {{a118 + u".", 0}, {b119 + u"b.", 120}}},
      {"1001 without whitespace",
       Repeat(u'z', 1001),
       64,
       {{Repeat(u'z', 1000), 0}, {u"z", 1000}}},
      {"cut after whitespace at 950",
       x950 + u" " + y549,
       64,
       {{x950, 0}, {y549, 951}}},
      {"cut skips a whitespace run",
       x950 + u" \t \u00a0" + y549,
       64,
       {{x950, 0}, {y549, 954}}},
      {"identical paragraphs",
       u"Same text.\n\nSame text.",
       64,
       {{u"Same text.", 0}, {u"Same text.", 12}}},
      {"limit 1 keeps the rest whole",
       u"one\n\ntwo\n\nthree",
       1,
       {{u"one\n\ntwo\n\nthree", 0}}},
      {"limit 2",
       u"one\n\ntwo\n\nthree",
       2,
       {{u"one", 0}, {u"two\n\nthree", 5}}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    String text(c.text);
    EXPECT_EQ(Split(text, c.max), c.expected);
    ExpectWellFormed(text, SplitGrammarSegments(text, c.max));
  }
  EXPECT_TRUE(SplitGrammarSegments(String(), 64).empty());
}

TEST(GrammarSegmentsTest, KeysAreStableAndFollowTheText) {
  Vector<GrammarSegment> out =
      SplitGrammarSegments(String(u"Same text.\n\nSame text.\n\nOther."), 64);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].key, out[1].key);
  EXPECT_NE(out[0].key, out[2].key);
  // The same value on every platform and in every run (checked against an
  // independent computation of the hash).
  EXPECT_EQ(GrammarSegmentKey(String(u"Same text.")),
            GrammarSegmentKey(String(std::u16string(u"Same text."))));
  // Compared as unsigned because the expected value is above the signed 32-bit maximum of
  // 2,147,483,647.
  EXPECT_EQ(static_cast<uint32_t>(GrammarSegmentKey(String(u"abc"))),
            3432278146U);
}

// 63 paragraphs, then a rest that is cut only to length.
std::u16string SixtyThreeParagraphs() {
  // The text ends in a paragraph break, so whatever a caller appends begins the 64th segment,
  // where a limit of 64 stops the splitting.
  std::u16string text;
  for (int i = 0; i < 63; ++i)
    text += u"Paragraph " + base::UTF8ToUTF16(std::to_string(i)) + u".\n\n";
  return text;
}

TEST(GrammarSegmentsTest, RestAfterTheLimit) {
  {
    SCOPED_TRACE("short rest");
    std::u16string head = SixtyThreeParagraphs();
    String text(head + u"Tail one.\n\nTail two.\n\n");
    Vector<GrammarSegment> out = SplitGrammarSegments(text, 64);
    ExpectWellFormed(text, out);
    ASSERT_EQ(out.size(), 64u);
    EXPECT_EQ(out[62].text, String(u"Paragraph 62."));
    EXPECT_EQ(out[63].text, String(u"Tail one.\n\nTail two."));
    EXPECT_EQ(static_cast<size_t>(out[63].start), head.size());
  }
  {
    SCOPED_TRACE("long rest");
    std::u16string rest;
    for (int i = 0; i < 500; ++i)
      rest += u"word ";
    rest += u"\n\nend.";
    String text(SixtyThreeParagraphs() + rest);
    // Cuts by length may exceed the limit: 63 paragraphs and three pieces of the rest make 66
    // segments although 64 is passed.
    Vector<GrammarSegment> out = SplitGrammarSegments(text, 64);
    ExpectWellFormed(text, out);
    // 2,505 units of rest in cuts of at most 1,000 at whitespace.
    ASSERT_EQ(out.size(), 66u);
    EXPECT_EQ(out.back().text.View().substr(out.back().text.length() - 4),
              u"end.");
  }
  {
    SCOPED_TRACE("sentences past the limit");
    // The 70 sentences make 900 units, enough to be split. Sentences 0 to 62 stand alone, and 63
    // to 69 share the last segment.
    std::u16string paragraph;
    for (int i = 0; i < 70; ++i)
      paragraph += u"Sentence " + base::UTF8ToUTF16(std::to_string(i)) + u". ";
    String text(paragraph);
    Vector<GrammarSegment> out = SplitGrammarSegments(text, 64);
    ExpectWellFormed(text, out);
    ASSERT_EQ(out.size(), 64u);
    EXPECT_EQ(out[62].text, String(u"Sentence 62."));
    EXPECT_TRUE(out[63].text.StartsWith(u"Sentence 63. Sentence 64."));
    EXPECT_TRUE(out[63].text.EndsWith(u"Sentence 69."));
  }
}

TEST(GrammarSegmentsTest, SentencesOfALongParagraph) {
  // ICU's sentence rules break after "Mr." before a capital letter.
  std::u16string paragraph =
      u"Mr. Smith went to Washington. Did he arrive on time? "
      u"He did! The rest of this paragraph is long enough to be split "
      u"into sentences, which makes it longer than two hundred and forty "
      u"code units in all.\nA single line break does not end a paragraph.";
  ASSERT_GT(paragraph.size(), kMaxGrammarParagraphLength);
  // The two leading spaces are trimmed but still counted in the starts: "Mr." is at 2 and "Smith"
  // at 2 + 3 + 1 = 6.
  String text(u"  " + paragraph);
  Pieces expected = {
      {u"Mr.", 2},
      {u"Smith went to Washington.", 6},
      {u"Did he arrive on time?", 32},
      {u"He did!", 55},
      {u"The rest of this paragraph is long enough to be split into "
       u"sentences, which makes it longer than two hundred and forty code "
       u"units in all.",
       63},
      {u"A single line break does not end a paragraph.", 201},
  };
  EXPECT_EQ(Split(text), expected);
  ExpectWellFormed(text, SplitGrammarSegments(text, 64));
}

TEST(GrammarSegmentsTest, LongSentenceIsCut) {
  std::u16string sentence;
  // The phrase has 18 units. 55 of them reach 990, "lorem " then ends at 996 and "ipsum " would
  // end at 1,002, so the first cut is at 996 and trimming leaves 995.
  while (sentence.size() < 2500)
    sentence += u"lorem ipsum dolor ";
  String text(sentence + u"end.");
  Vector<GrammarSegment> out = SplitGrammarSegments(text, 64);
  ExpectWellFormed(text, out);
  ASSERT_EQ(out.size(), 3u);
  // Each cut falls just after the last space before the limit.
  EXPECT_EQ(out[1].start, 996);
  EXPECT_EQ(out[0].text.length(), 995u);
}

}  // namespace
}  // namespace blink
