/*
 * Table-driven checks of the case mappings and the character classes. One test sends each string
 * through Upper, Lower, Title and Capitalize and compares the four results with the row; the other
 * puts single code points to the class predicates. EXPECT_EQ does not stop the loop, so
 * SCOPED_TRACE is what ties a failure to its row.
 */
#include "jinja/unicode.h"

#include <string>

#include "gtest/gtest.h"

namespace jinja::unicode {
namespace {

// Expected values are what the host language's str methods give.
struct CaseMappingCase {
  // Rows are filled by position and the fields share one type, so two swapped columns would still
  // compile.
  const char* text;
  const char* upper;
  const char* lower;
  const char* title;
  const char* capitalize;
};

// The sigma rows pin down what ends a word. In "ΑΣ'Β" the apostrophe is looked past and a letter
// follows, so the sigma stays σ; in "Α'Σ" a letter comes before and none after, so it becomes ς. A
// lone Σ has no letter before it and gives σ. In "\xffza" the stray byte counts as the first
// character, so Capitalize leaves the z alone while Title raises it.
constexpr CaseMappingCase kCaseMappings[] = {
    {"hello world", "HELLO WORLD", "hello world", "Hello World", "Hello world"},
    {"straße", "STRASSE", "straße", "Straße", "Straße"},
    {"ßa", "SSA", "ßa", "Ssa", "Ssa"},
    {"ǆemal", "ǄEMAL", "ǆemal", "ǅemal", "ǅemal"},
    {"Ǆ ǅ ǆ", "Ǆ Ǆ Ǆ", "ǆ ǆ ǆ", "ǅ ǅ ǅ", "ǅ ǆ ǆ"},
    {"ﬁne ﬂow", "FINE FLOW", "ﬁne ﬂow", "Fine Flow", "Fine ﬂow"},
    {"İstanbul", "İSTANBUL", "i̇stanbul", "İstanbul", "İstanbul"},
    {"ΟΔΟΣ ΣΟΦΟΣ", "ΟΔΟΣ ΣΟΦΟΣ", "οδος σοφος", "Οδος Σοφος", "Οδος σοφος"},
    {"Σ ΑΣ. ΑΣ'Β Α'Σ", "Σ ΑΣ. ΑΣ'Β Α'Σ", "σ ας. ασ'β α'ς", "Σ Ας. Ασ'Β Α'Σ",
     "Σ ας. ασ'β α'ς"},
    {"\u0390", "\u0399\u0308\u0301", "\u0390", "\u0399\u0308\u0301",
     "\u0399\u0308\u0301"},
    {"ᾳ ᾼ", "ΑΙ ΑΙ", "ᾳ ᾳ", "ᾼ ᾼ", "ᾼ ᾳ"},
    {"привет МИР", "ПРИВЕТ МИР", "привет мир", "Привет Мир", "Привет мир"},
    {"բարեւ և", "ԲԱՐԵՒ ԵՒ", "բարեւ և", "Բարեւ Եւ", "Բարեւ և"},
    {"ქართული", "ᲥᲐᲠᲗᲣᲚᲘ", "ქართული", "ქართული", "ქართული"},
    {"ᏣᎳᎩ ꮳꮃꭹ", "ᏣᎳᎩ ᏣᎳᎩ", "ꮳꮃꭹ ꮳꮃꭹ",
     "Ꮳꮃꭹ Ꮳꮃꭹ", "Ꮳꮃꭹ ꮳꮃꭹ"},
    {"ŉ", "ʼN", "ŉ", "ʼN", "ʼN"},
    {"a1b 2c-d_e", "A1B 2C-D_E", "a1b 2c-d_e", "A1B 2C-D_E", "A1b 2c-d_e"},
    {"𐐨𐐩 𞤢", "𐐀𐐁 𞤀", "𐐨𐐩 𞤢", "𐐀𐐩 𞤀",
     "𐐀𐐩 𞤢"},
    // Bytes that are not UTF-8 pass through unchanged.
    {"\xff\xfe!", "\xff\xfe!", "\xff\xfe!", "\xff\xfe!", "\xff\xfe!"},
    {"\xffza", "\xffZA", "\xffza", "\xffZa", "\xffza"},
};

TEST(JinjaUnicodeTest, CaseMappingsFollowTheHost) {
  for (const CaseMappingCase& c : kCaseMappings) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Upper(c.text), c.upper);
    EXPECT_EQ(Lower(c.text), c.lower);
    EXPECT_EQ(Title(c.text), c.title);
    EXPECT_EQ(Capitalize(c.text), c.capitalize);
  }
}

struct CaseClassCase {
  uint32_t code_point;
  bool upper;
  bool lower;
  bool title;
  bool alpha;
};

// Case and letter are independent: 0x345 is lower case and 0x2160 upper case, yet neither is
// alphabetic, while 0x4E2D is alphabetic without case. 0xDC80 is what a stray byte 0x80 decodes
// to, and it belongs to none of these classes.
constexpr CaseClassCase kCaseClasses[] = {
    {'A', true, false, false, true},
    {'z', false, true, false, true},
    {'5', false, false, false, false},
    {0xDF, false, true, false, true},
    {0x1C4, true, false, false, true},
    {0x1C5, false, false, true, true},
    {0x1C6, false, true, false, true},
    {0x2B0, false, true, false, true},
    {0xAA, false, true, false, true},
    {0x345, false, true, false, false},
    {0x2160, true, false, false, false},
    {0x24D0, false, true, false, false},
    {0x1D400, true, false, false, true},
    {0x10D0, false, true, false, true},
    {0x13A0, true, false, false, true},
    {0x4E2D, false, false, false, true},
    {0xDC80, false, false, false, false},
    {0x10FFFF, false, false, false, false},
};

TEST(JinjaUnicodeTest, CharacterClassesFollowTheHost) {
  for (const CaseClassCase& c : kCaseClasses) {
    SCOPED_TRACE(c.code_point);
    EXPECT_EQ(IsUpper(c.code_point), c.upper);
    EXPECT_EQ(IsLower(c.code_point), c.lower);
    EXPECT_EQ(IsTitle(c.code_point), c.title);
    // Derived from the other columns; 0x1C5 is the row that is cased through title case alone.
    EXPECT_EQ(IsCased(c.code_point), c.upper || c.lower || c.title);
    EXPECT_EQ(IsAlpha(c.code_point), c.alpha);
  }
}

}  // namespace
}  // namespace jinja::unicode
