/*
 * Checks the reader against fixed expected results, without a second reader to compare with. Short
 * inputs sit in one table, which a single test walks, comparing the verdict, then the type, then
 * the value of scalars. Inputs that have to be built, such as deep nesting, very long numbers and
 * long strings, get tests of their own, as do the options and the object-only entry point. The
 * last test feeds edited documents through reader and writer in turn and requires the written text
 * to stay the same.
 */
#include "base/json/json_reader.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json_writer.h"
#include "base/json/test/json_mutator.h"
#include "base/values.h"
#include "gtest/gtest.h"

namespace base {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// The input with bytes outside printable ASCII shown as \xNN.
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed and would index
    // outside the digit table.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(ch);
    } else {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

// One row of the table. A refused input needs just the first two fields; for null, lists and
// objects the type is the last thing checked.
struct ReadCase {
  std::string_view json;
  bool accepted;
  // For accepted inputs: the type, and the value for numbers and strings.
  Value::Type type = Value::Type::NONE;
  // A double holds every 32-bit int exactly, so one field serves integers and doubles. For
  // booleans, nonzero stands for true.
  double number = 0;
  // A view with a length, so an expected string can contain a NUL byte.
  std::string_view text = {};
};

constexpr bool kOk = true;
constexpr bool kBad = false;
// The type that a JSON null is read as.
constexpr Value::Type kNone = Value::Type::NONE;
constexpr Value::Type kBool = Value::Type::BOOLEAN;
// An int has no negative zero, so "-0" is expected as plain 0, while "-0.0" is a DOUBLE and keeps
// its sign.
constexpr Value::Type kInt = Value::Type::INTEGER;
// Expected values are the nearest double, not the digits written: 9007199254740993 comes back as
// 9007199254740992.
constexpr Value::Type kDouble = Value::Type::DOUBLE;
constexpr Value::Type kString = Value::Type::STRING;
constexpr Value::Type kDict = Value::Type::DICT;
constexpr Value::Type kList = Value::Type::LIST;

// Some literals are split in two because a hex escape takes in every hex digit after it: "\xBF1"
// would be read as one escape, not as a byte and the digit 1. A brace is no hex digit, so the row
// with {} needs no split. Rows with a NUL byte carry the sv suffix, or the view would stop short
// at it.
const ReadCase kReadCases[] = {
    // Scalars and whitespace.
    {"null", kOk, kNone},
    {"true", kOk, kBool, 1},
    {"false", kOk, kBool, 0},
    {" \t\r\n1 \t\r\n", kOk, kInt, 1},
    {"", kBad},
    {" ", kBad},
    {" \t\r\n", kBad},
    {"\f1", kBad},
    {"1\f", kBad},
    {"\v1", kBad},
    {"\xC2\xA0"
     "1",
     kBad},  // No-break space.
    {"True", kBad},
    {"nul", kBad},
    {"nulll", kBad},
    {"tru", kBad},

    // Byte order mark, trailing content, NUL bytes.
    {"\xEF\xBB\xBF"
     "1",
     kBad},
    {"\xEF\xBB\xBF{}", kBad},
    {"\xEF\xBB"
     "1",
     kBad},
    {"1 x", kBad},
    {"[1]x", kBad},
    {"[1] [2]", kBad},
    {"{} {}", kBad},
    {"1 2", kBad},
    {"1\0"sv, kBad},
    {"[1]\0garbage"sv, kBad},
    {"\0"sv, kBad},
    {"\"a\0b\""sv, kBad},

    // Integers: int when the literal has no fraction or exponent and fits.
    {"0", kOk, kInt, 0},
    {"-0", kOk, kInt, 0},
    {"1", kOk, kInt, 1},
    {"2147483647", kOk, kInt, 2147483647},
    {"2147483648", kOk, kDouble, 2147483648.0},
    {"-2147483648", kOk, kInt, -2147483648.0},
    {"-2147483649", kOk, kDouble, -2147483649.0},
    {"9007199254740993", kOk, kDouble, 9007199254740992.0},
    {"9223372036854775807", kOk, kDouble, 9223372036854775807.0},
    {"-9223372036854775809", kOk, kDouble, -9223372036854775808.0},
    {"18446744073709551615", kOk, kDouble, 18446744073709551615.0},
    {"18446744073709551616", kOk, kDouble, 18446744073709551616.0},
    {"123456789012345678901234567890", kOk, kDouble, 1.2345678901234568e29},

    // Doubles: anything with a fraction or an exponent.
    {"1.0", kOk, kDouble, 1.0},
    {"1e0", kOk, kDouble, 1.0},
    {"1E0", kOk, kDouble, 1.0},
    {"1e+2", kOk, kDouble, 100.0},
    {"1E-2", kOk, kDouble, 0.01},
    {"-0.0", kOk, kDouble, -0.0},
    {"-1.5e3", kOk, kDouble, -1500.0},
    {"0.1", kOk, kDouble, 0.1},
    {"1.7976931348623157e308", kOk, kDouble, 1.7976931348623157e308},
    {"5e-324", kOk, kDouble, 5e-324},
    {"1e-400", kOk, kDouble, 0.0},
    {"-1e-400", kOk, kDouble, -0.0},
    {"1e400", kBad},
    {"-1e400", kBad},
    {"1.7976931348623159e308", kBad},
    {"1e99999999999999999999", kBad},
    {"123456789012345678901234567890e300", kBad},

    // Number syntax.
    {"01", kBad},
    {"-01", kBad},
    {"00", kBad},
    {"[01]", kBad},
    {"+1", kBad},
    {".5", kBad},
    {"-.5", kBad},
    {"1.", kBad},
    {"1.e1", kBad},
    {"1e", kBad},
    {"1e+", kBad},
    {"1ee1", kBad},
    {"-", kBad},
    {"--1", kBad},
    {"0x10", kBad},
    {"NaN", kBad},
    {"nan", kBad},
    {"Infinity", kBad},
    {"-Infinity", kBad},
    {"[NaN]", kBad},

    // Strings and escapes.
    {"\"\"", kOk, kString, 0, ""},
    {"\"abc\"", kOk, kString, 0, "abc"},
    {R"("\"\\\/\b\f\n\r\t")", kOk, kString, 0, "\"\\/\b\f\n\r\t"},
    {R"("a\u0000b")", kOk, kString, 0, "a\0b"sv},
    {R"("\u00e9\u00E9")", kOk, kString, 0, "\xC3\xA9\xC3\xA9"},
    {R"("\u2028")", kOk, kString, 0, "\xE2\x80\xA8"},
    {R"("\uffff")", kOk, kString, 0, "\xEF\xBF\xBF"},
    {R"("\ud83d\ude00")", kOk, kString, 0, "\xF0\x9F\x98\x80"},
    {R"("\udbff\udfff")", kOk, kString, 0, "\xF4\x8F\xBF\xBF"},
    {"\"\xC3\xA9\"", kOk, kString, 0, "\xC3\xA9"},
    {"\"\xEF\xBF\xBF\"", kOk, kString, 0, "\xEF\xBF\xBF"},  // U+FFFF
    {"\"\xF4\x8F\xBF\xBF\"", kOk, kString, 0, "\xF4\x8F\xBF\xBF"},
    {"\"\x7F\"", kOk, kString, 0, "\x7F"},
    {"\"abc", kBad},
    {"\"\\\"", kBad},
    {"'a'", kBad},
    {"\"\t\"", kBad},  // Raw tab.
    {"\"\n\"", kBad},
    {"\"\x01\"", kBad},
    {"\"\x1F\"", kBad},
    {R"("\a")", kBad},
    {R"("\x41")", kBad},
    {R"("\'")", kBad},
    {R"("\U0041")", kBad},
    {R"("\u12")", kBad},
    {R"("\u12G4")", kBad},
    {R"("\ud800")", kBad},
    {R"("\udc00")", kBad},
    {R"("\ud800\u0041")", kBad},
    {R"("\ud800x")", kBad},
    {R"("\ud800\ud800")", kBad},
    {R"("\udc00\ud800")", kBad},

    // Invalid UTF-8, inside and outside strings.
    {"\"\xC0\xAF\"", kBad},          // Overlong '/'.
    {"\"\xC1\xBF\"", kBad},          // Overlong.
    {"\"\xE0\x80\xAF\"", kBad},      // Overlong.
    {"\"\xF0\x80\x80\xAF\"", kBad},  // Overlong.
    {"\"\xED\xA0\x80\"", kBad},      // Encoded surrogate U+D800.
    {"\"\xED\xBF\xBF\"", kBad},      // Encoded surrogate U+DFFF.
    {"\"\xF4\x90\x80\x80\"", kBad},  // U+110000.
    {"\"\xF5\x80\x80\x80\"", kBad},  //
    {"\"\xC3\"", kBad},              // Truncated.
    {"\"\xE2\x82\"", kBad},          // Truncated.
    {"\"\xF0\x9F\x98\"", kBad},      // Truncated.
    {"\"\x80\"", kBad},              // Lone continuation byte.
    {"\"\xFF\"", kBad},              //
    {"\xC3\xA9", kBad},              // Outside a string.
    {"[1]\x80", kBad},               //
    {"{\"\xC3\":1}", kBad},          // In a key.

    // Structure.
    {"[]", kOk, kList},
    {"{}", kOk, kDict},
    {"[1,2]", kOk, kList},
    {" [ 1 , 2 ] ", kOk, kList},
    {"{\"a\":1,\"b\":[true,null]}", kOk, kDict},
    {" { \"a\" : 1 } ", kOk, kDict},
    {"[", kBad},
    {"{", kBad},
    {"[1", kBad},
    {"{\"a\":1", kBad},
    {"]", kBad},
    {"}", kBad},
    {"[1}", kBad},
    {"{\"a\":1]", kBad},
    {"[1,]", kBad},
    {"{\"a\":1,}", kBad},
    {"[,1]", kBad},
    {"[1,,2]", kBad},
    {"[1 2]", kBad},
    {"{a:1}", kBad},
    {"{'a':1}", kBad},
    {"{1:1}", kBad},
    {"{\"a\" 1}", kBad},
    {"{\"a\":}", kBad},
    {"{\"a\"}", kBad},
    {"[1:2]", kBad},

    // Comments.
    {"// c\n1", kBad},
    {"/* c */1", kBad},
    {"1 // c", kBad},
    {"[1/* c */]", kBad},
    {"# c\n1", kBad},

    // Duplicate keys anywhere refuse the whole input; the same key in
    // different objects is fine.
    {R"({"a":1,"a":1})", kBad},
    {R"({"a":1,"a":2})", kBad},
    {R"({"a":1,"\u0061":2})", kBad},
    {R"({"x":{"a":1,"b":2,"a":3}})", kBad},
    {R"([{"a":1,"a":2}])", kBad},
    {R"({"a":{"a":1}})", kOk, kDict},
    {R"([{"a":1},{"a":2}])", kOk, kList},
    {R"({"a":1,"A":2,"a ":3})", kOk, kDict},
};

TEST(JSONReaderTest, AcceptsAndRejectsPerGrammar) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(testing::Message() << "input: '" << Printable(c.json) << "'");
    std::optional<Value> value = JSONReader::Read(c.json);
    // An assertion, because the code below dereferences the value whenever one is present. It ends
    // the test at the first wrong verdict, and the trace above names the input.
    ASSERT_EQ(c.accepted, value.has_value());
    if (!value) {
      continue;
    }
    // The type has to be settled first, since the switch picks the getter from the expected type
    // and not from the actual one.
    ASSERT_EQ(c.type, value->type());
    switch (c.type) {
      case Value::Type::BOOLEAN:
        // The rows give 1 for true and 0 for false.
        EXPECT_EQ(c.number != 0, value->GetBool());
        break;
      case Value::Type::INTEGER:
        EXPECT_EQ(static_cast<int>(c.number), value->GetInt());
        break;
      case Value::Type::DOUBLE:
        // The comparison is exact, with no tolerance, so a result one rounding step away fails.
        EXPECT_EQ(c.number, value->GetDouble());
        // Zero and negative zero compare equal, so the sign needs its own check. It matters for
        // "-0.0" and for "-1e-400", which underflows to negative zero.
        EXPECT_EQ(std::signbit(c.number), std::signbit(value->GetDouble()));
        break;
      case Value::Type::STRING:
        EXPECT_EQ(c.text, value->GetString());
        break;
      // Null, lists and objects have no expected value in the table; BuildsNestedValues looks
      // inside containers.
      default:
        break;
    }
  }
}

TEST(JSONReaderTest, BuildsNestedValues) {
  std::optional<Value> value = JSONReader::Read(
      R"({"id":7,"name":"x","tags":["a",null,{"k":false}],"ratio":0.5,)"
      R"("empty":{}})");
  ASSERT_TRUE(value);
  const Value::Dict& dict = value->GetDict();
  // Counts the top-level keys alone: id, name, tags, ratio and empty.
  EXPECT_EQ(5u, dict.size());
  EXPECT_EQ(7, dict.FindInt("id"));
  EXPECT_EQ("x", *dict.FindString("name"));
  EXPECT_EQ(0.5, dict.FindDouble("ratio"));
  // An empty object must be present as a value, not dropped, and the pointer is checked before its
  // use below.
  ASSERT_TRUE(dict.FindDict("empty"));
  EXPECT_TRUE(dict.FindDict("empty")->empty());
  const Value::List* tags = dict.FindList("tags");
  ASSERT_TRUE(tags);
  ASSERT_EQ(3u, tags->size());
  EXPECT_EQ("a", (*tags)[0].GetString());
  // A null in a list keeps its place, so the object after it is still at index 2.
  EXPECT_TRUE((*tags)[1].is_none());
  EXPECT_EQ(false, (*tags)[2].GetDict().FindBool("k"));
}

// Repeats `open` and `close` `depth` times around `core`. The real nesting is `depth` times the
// levels in `open`, plus those in `core`. An empty `close` gives a text that is cut off.
std::string Nested(std::string_view open,
                   std::string_view core,
                   std::string_view close,
                   size_t depth) {
  std::string json;
  for (size_t i = 0; i < depth; ++i) {
    json += open;
  }
  json += core;
  for (size_t i = 0; i < depth; ++i) {
    json += close;
  }
  return json;
}

TEST(JSONReaderTest, LimitsNestingDepth) {
  // Arrays and objects count alike; a scalar alone is depth 0.
  EXPECT_TRUE(JSONReader::Read(Nested("[", "", "]", 64), JSON_PARSE_RFC, 64));
  // One level more than the limit is enough to fail; the line before it has exactly as many as
  // allowed.
  EXPECT_FALSE(JSONReader::Read(Nested("[", "", "]", 65), JSON_PARSE_RFC, 64));
  EXPECT_TRUE(
      JSONReader::Read(Nested("{\"a\":", "1", "}", 64), JSON_PARSE_RFC, 64));
  EXPECT_FALSE(
      JSONReader::Read(Nested("{\"a\":", "1", "}", 65), JSON_PARSE_RFC, 64));
  // Each of the 32 repetitions opens an array and an object, and the core opens one more array: 2
  // * 32 + 1 = 65. The same text must therefore fail under 64.
  EXPECT_TRUE(
      JSONReader::Read(Nested("[{\"a\":", "[]", "}]", 32), JSON_PARSE_RFC, 65));
  EXPECT_FALSE(
      JSONReader::Read(Nested("[{\"a\":", "[]", "}]", 32), JSON_PARSE_RFC, 64));
  // Siblings do not add up.
  EXPECT_TRUE(JSONReader::Read("[[],[],{\"a\":1}]", JSON_PARSE_RFC, 2));
  // Seven containers are opened here, but never more than three at once, so 3 is enough and 2 is
  // not.
  EXPECT_TRUE(JSONReader::Read("[[[]],[[]],{\"a\":[]}]", JSON_PARSE_RFC, 3));
  EXPECT_FALSE(JSONReader::Read("[[[]],[[]],{\"a\":[]}]", JSON_PARSE_RFC, 2));
  EXPECT_TRUE(JSONReader::Read("1", JSON_PARSE_RFC, 0));
  // An empty container still counts as a level, so a limit of 0 leaves room for scalars alone.
  EXPECT_FALSE(JSONReader::Read("[]", JSON_PARSE_RFC, 0));
  EXPECT_FALSE(JSONReader::Read("{}", JSON_PARSE_RFC, 0));

  // The absolute limit applies whatever the caller asks for.
  EXPECT_TRUE(JSONReader::Read(Nested("[", "", "]", kAbsoluteMaxDepth)));
  EXPECT_FALSE(JSONReader::Read(Nested("[", "", "]", kAbsoluteMaxDepth + 1)));
  // The largest possible limit must not lift the cap, nor wrap around in any arithmetic done on
  // it.
  EXPECT_FALSE(JSONReader::Read(Nested("[", "", "]", kAbsoluteMaxDepth + 1),
                                JSON_PARSE_RFC, SIZE_MAX));

  // Far deeper than any limit, complete or not: refused, without trouble.
  EXPECT_FALSE(JSONReader::Read(Nested("[", "", "]", 100000)));
  // Nothing is ever closed here, so the refusal must not depend on reaching the end. Going one
  // call deeper for each bracket could use up the stack.
  EXPECT_FALSE(JSONReader::Read(std::string(1000000, '[')));
  EXPECT_FALSE(JSONReader::Read(Nested("{\"a\":", "", "", 100000)));
}

TEST(JSONReaderTest, UnderflowsToZeroWithoutExponent) {
  // A long fraction with no exponent, below the smallest double.
  std::string tiny = "0." + std::string(400, '0') + "1";
  // The text stands for 1e-401, far below the smallest double of about 5e-324. Underflow is
  // accepted and gives zero, whereas overflow fails the read.
  std::optional<Value> value = JSONReader::Read(tiny);
  ASSERT_TRUE(value);
  EXPECT_EQ(0.0, value->GetDouble());
  // Many digits in the integer part overflow.
  EXPECT_FALSE(JSONReader::Read(std::string(400, '9') + ".0"));
  // Without the ".0" the same digits are a plain integer, which must be refused for its size in
  // the same way.
  EXPECT_FALSE(JSONReader::Read(std::string(400, '9')));
  // And many digits that still fit are read correctly rounded.
  value = JSONReader::Read("1" + std::string(300, '0'));
  ASSERT_TRUE(value);
  // 1e300 has 301 digits as an integer but is well within the double range, so length alone is no
  // reason to refuse it.
  EXPECT_EQ(1e300, value->GetDouble());
}

TEST(JSONReaderTest, RefusesUnknownOptions) {
  EXPECT_TRUE(JSONReader::Read("1", JSON_PARSE_RFC));
  // JSON_PARSE_RFC is zero, so a set bit of any kind is unknown. One low and one high bit are
  // tried; the text itself is valid, which leaves the options as the cause of the refusal.
  EXPECT_FALSE(JSONReader::Read("1", 1));
  EXPECT_FALSE(JSONReader::Read("1", 1 << 30));
}

TEST(JSONReaderTest, ReadDictRequiresAnObject) {
  std::optional<Value::Dict> dict = JSONReader::ReadDict(R"({"a":[1]})");
  ASSERT_TRUE(dict);
  EXPECT_EQ(1u, dict->FindList("a")->size());
  // An array and a number are valid JSON but not objects, while the lone brace further down fails
  // as JSON already.
  EXPECT_FALSE(JSONReader::ReadDict("[]"));
  EXPECT_FALSE(JSONReader::ReadDict("1"));
  EXPECT_FALSE(JSONReader::ReadDict("{"));
  // The outer and inner objects make two levels, which shows that ReadDict() honours the depth
  // limit it is given.
  EXPECT_FALSE(JSONReader::ReadDict(R"({"a":{}})", JSON_PARSE_RFC, 1));
  EXPECT_TRUE(JSONReader::ReadDict(R"({"a":{}})", JSON_PARSE_RFC, 2));
}

// Long strings are taken in runs between special bytes; every kind of byte
// that ends a run must still be handled where it stands, also after a run
// of several kilobytes and right before the closing quote.
TEST(JSONReaderTest, ReadsLongStringsAroundEscapesAndMultibyte) {
  // Long enough that the special bytes stand several kilobytes into the string.
  const std::string run(5000, 'x');
  const struct {
    std::string_view in;   // JSON text between two runs
    std::string_view out;  // what it stands for; unused when refused
    bool accepted;
  } kCases[] = {
      {"", "", kOk},
      {R"(\")", "\"", kOk},
      {R"(\\)", "\\", kOk},
      {R"(\/\b\f\n\r\t)", "/\b\f\n\r\t", kOk},
      {R"(\u00e9)", "\xC3\xA9", kOk},
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80", kOk},
      {R"(\u0000)", "\0"sv, kOk},
      {"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80", kOk},
      {"\x7F", "\x7F", kOk},
      {"\x1F", "", kBad},
      {"\n", "", kBad},
      {"\xC3", "", kBad},
      {"\xED\xA0\x80", "", kBad},
      {"\xF4\x90\x80\x80", "", kBad},
      {R"(\ud83d)", "", kBad},
      {R"(\ude00)", "", kBad},
      {R"(\x41)", "", kBad},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "between runs: '" << Printable(c.in) << "'");
    // The second choice is empty, which puts the special bytes directly before the closing quote.
    for (const std::string& after : {run, std::string()}) {
      const std::string json = "\"" + run + std::string(c.in) + after + "\"";
      std::optional<Value> value = JSONReader::Read(json);
      // The runs are valid by themselves, so the verdict depends on the middle part alone.
      ASSERT_EQ(c.accepted, value.has_value());
      if (value) {
        // Comparing the whole string shows bytes lost or repeated where a run ends, not just a
        // wrong decoding. The lengths may differ: the surrogate pair takes twelve bytes in the
        // text and four in the result.
        EXPECT_EQ(run + std::string(c.out) + after, value->GetString());
      }
    }
  }
  // An unterminated long string.
  EXPECT_FALSE(JSONReader::Read("\"" + run));
}

// Mutates valid documents byte by byte and parses the results: nothing may
// crash, and whatever is accepted must write and read back to the same text.
TEST(JSONReaderTest, SurvivesMutatedInput) {
  // All seeds are valid and cover escapes, nesting, an empty key, several number forms and raw
  // multibyte characters.
  const std::string_view kSeeds[] = {
      R"({"jsonrpc":"2.0","id":12,"method":"tools/call","params":{"name":)"
      R"("a\u00e9\ud83d\ude00","arguments":{"x":[1,-2.5e-3,true,null]}}})",
      R"([0,-0,1e5,"\n\t\\\"",{"":{}},[[[]]],12345678901234567890])",
      "\"\xF0\x9F\x98\x80\xE2\x80\xA8\xC3\xA9\"",
  };
  const char kBytes[] = {'[', ']',    '{',    '}',    ',',    ':',    '"', '\\',
                         'u', 'e',    '-',    '+',    '.',    '0',    '1', '9',
                         ' ', '\n',   '\t',   '\0',   '/',    '*',    'n', 't',
                         'f', '\x80', '\xC3', '\xED', '\xF4', '\xFF', 'd', '8'};
  // The explicit length keeps the NUL in the set; the array has no terminator to stop at.
  test::JSONMutator mutator(12345, std::string_view(kBytes, sizeof(kBytes)));
  int accepted = 0;
  for (std::string_view seed : kSeeds) {
    for (int round = 0; round < 3000; ++round) {
      const std::string json = mutator.Mutate(seed);
      std::optional<Value> value = JSONReader::Read(json);
      // A refusal is a proper outcome for an edited text, so such rounds just move on.
      if (!value) {
        continue;
      }
      ++accepted;
      std::string written;
      // Whatever the reader accepts, the writer must be able to write, so a failure here means
      // that the two disagree on what is allowed.
      ASSERT_TRUE(JSONWriter::Write(*value, &written)) << json;
      std::optional<Value> reread = JSONReader::Read(written);
      ASSERT_TRUE(reread) << written;
      std::string rewritten;
      ASSERT_TRUE(JSONWriter::Write(*reread, &rewritten));
      // The first written text is compared with the second, not with the input, which may differ
      // in whitespace or in how a number is spelled. What must hold is that reading and writing
      // again changes nothing more.
      EXPECT_EQ(written, rewritten);
    }
  }
  // The mutations must leave a fair share of inputs valid to mean anything.
  EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace base
