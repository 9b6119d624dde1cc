/*
 * Checks the JSON writer by comparing its exact output bytes with literals and, in several tests,
 * by feeding that output to JSONReader and comparing the values. Trees are built by hand with
 * Value, or parsed from text where the reader's own choice of int or double matters. The tests
 * share two helpers and no state, so they can run in any order. Failure cases also look at the
 * output string, because the writer empties it before it does any work.
 */
#include "base/json/json_writer.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json_reader.h"
#include "base/values.h"
#include "gtest/gtest.h"

namespace base {
namespace {

using namespace std::string_view_literals;

// EXPECT_TRUE does not stop the test: after a failed write the caller goes on with an empty
// string, which then fails its own comparison.
std::string WriteOrDie(const Value& value) {
  std::string json;
  EXPECT_TRUE(JSONWriter::Write(value, &json));
  return json;
}

TEST(JSONWriterTest, EscapesStrings) {
  const struct {
    std::string_view input;
    // Holds the surrounding quotes too. The NUL input needs the sv suffix, since a view built from
    // a plain literal would end at the NUL and be empty.
    std::string_view expected;
  } kCases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"\0"sv, R"("\u0000")"},
      {"\x01\x0b\x1f", R"("\u0001\u000b\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"\xC3\xA9", "\"\xC3\xA9\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"\xEF\xBF\xBF", "\"\xEF\xBF\xBF\""},          // U+FFFF
      {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},  // U+10FFFF
      {"\xE2\x80\xA8|\xE2\x80\xA9", R"("\u2028|\u2029")"},
      {"\xE2\x80\xA7\xE2\x80\xAA", "\"\xE2\x80\xA7\xE2\x80\xAA\""},
      // Invalid UTF-8: one U+FFFD for each maximal bad sequence.
      {"\xFF", "\"\xEF\xBF\xBD\""},
      {"a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},
      {"\xE2\x82", "\"\xEF\xBF\xBD\""},
      {"\xE2\x82z", "\"\xEF\xBF\xBDz\""},
      {"\xF0\x9F\x98", "\"\xEF\xBF\xBD\""},
      {"\xF0\x9F\x98\xC3\xA9", "\"\xEF\xBF\xBD\xC3\xA9\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // Overlong.
      {"\xED\xA0\x80",
       "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // Surrogate.
      {"\xF4\x90\x80\x80",
       "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // U+110000.
      {"\xE2\n", "\"\xEF\xBF\xBD\\n\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.expected));
    EXPECT_EQ(c.expected, WriteOrDie(Value(c.input)));
    // Keys go through the same escaping.
    Value::Dict dict;
    // A single member keeps the expected text simple: compact output has no space after the colon,
    // so input "plain text" gives {"plain text":1}.
    dict.Set(c.input, 1);
    EXPECT_EQ("{" + std::string(c.expected) + ":1}",
              WriteOrDie(Value(std::move(dict))));
    // The output is always JSON that reads back.
    EXPECT_TRUE(JSONReader::Read(WriteOrDie(Value(c.input))));
  }
}

// Plain text is copied in runs; whatever ends a run is escaped where it
// stands, also far into a long string and right before its end.
TEST(JSONWriterTest, EscapesInsideLongStrings) {
  const std::string run(5000, 'x');
  const struct {
    std::string_view input;
    // Unlike in the test above, the quotes are left out here, because the text lands in the middle
    // of a longer string.
    std::string_view expected;
  } kCases[] = {
      {"\"", R"(\")"},           {"\\", R"(\\)"},
      {"\n\x01", R"(\n\u0001)"}, {"\x7f", "\x7f"},
      {"\xC3\xA9", "\xC3\xA9"},  {"\xE2\x80\xA8", R"(\u2028)"},
      {"\xFF", "\xEF\xBF\xBD"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.expected));
    // The empty tail puts the special bytes directly before the closing quote; the long one makes
    // the writer resume plain copying after them.
    for (const std::string& after : {run, std::string()}) {
      EXPECT_EQ("\"" + run + std::string(c.expected) + after + "\"",
                WriteOrDie(Value(run + std::string(c.input) + after)));
    }
  }
}

TEST(JSONWriterTest, FormatsNumbers) {
  EXPECT_EQ("0", WriteOrDie(Value(0)));
  EXPECT_EQ("-7", WriteOrDie(Value(-7)));
  EXPECT_EQ("2147483647", WriteOrDie(Value(std::numeric_limits<int>::max())));
  EXPECT_EQ("-2147483648", WriteOrDie(Value(std::numeric_limits<int>::min())));

  // The 2^53 limit is inclusive, so 9007199254740992.0 still goes through int64_t. 1e16 lies above
  // it and takes the shortest double form, "1e+16", which is shorter than its 17 digits.
  const struct {
    double input;
    std::string_view expected;
  } kDoubles[] = {
      // Integral values up to 2^53 carry no fraction or exponent.
      {0.0, "0"},
      {-0.0, "0"},
      {5.0, "5"},
      {-5.0, "-5"},
      {2147483648.0, "2147483648"},
      {-2147483649.0, "-2147483649"},
      {9007199254740991.0, "9007199254740991"},
      {-9007199254740991.0, "-9007199254740991"},
      // Everything else in the shortest text that reads back the same.
      {9007199254740992.0, "9007199254740992"},
      {1e16, "1e+16"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {0.30000000000000004, "0.30000000000000004"},
      {1e300, "1e+300"},
      {1.5e-7, "1.5e-07"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const auto& c : kDoubles) {
    SCOPED_TRACE(std::string(c.expected));
    const std::string json = WriteOrDie(Value(c.input));
    EXPECT_EQ(c.expected, json);
    std::optional<Value> back = JSONReader::Read(json);
    ASSERT_TRUE(back);
    // "5" reads back as an int, so GetDouble() has to widen it here. The -0.0 case passes although
    // its sign is lost, because -0.0 == 0.0.
    EXPECT_EQ(c.input, back->GetDouble());
  }
}

TEST(JSONWriterTest, NonFiniteDoublesAreWrittenAsZero) {
  // A value made from a non-finite double holds 0, so the writer never
  // meets one.
  const double kBad[] = {std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()};
  for (double d : kBad) {
    std::string json;
    EXPECT_TRUE(JSONWriter::Write(Value(d), &json));
    EXPECT_EQ("0", json);

    Value::List list;
    list.Append("first");
    Value::Dict inner;
    // Here the double reaches the tree through Dict::Set rather than the Value constructor used
    // above, and must end up as 0 as well.
    inner.Set("x", d);
    list.Append(std::move(inner));
    EXPECT_TRUE(JSONWriter::Write(list, &json));
    EXPECT_EQ(R"(["first",{"x":0}])", json);
  }
}

TEST(JSONWriterTest, RefusesBinary) {
  // Old content makes the emptiness check below meaningful: it shows that a failed write clears
  // the string.
  std::string json = "stale";
  EXPECT_FALSE(JSONWriter::Write(Value(Value::BlobStorage{1, 2}), &json));
  EXPECT_TRUE(json.empty());
  Value::Dict dict;
  dict.Set("a", "first");
  // The type decides, not the size: an empty blob is refused too. "a" sorts first, so the writer
  // has already produced part of the object when it fails, and none of that may reach json.
  dict.Set("b", Value(Value::BlobStorage()));
  json = "stale";
  EXPECT_FALSE(JSONWriter::Write(dict, &json));
  EXPECT_TRUE(json.empty());
  EXPECT_FALSE(JSONWriter::WriteWithOptions(
      dict, JSONWriter::OPTIONS_PRETTY_PRINT, &json));
  EXPECT_TRUE(json.empty());
}

// Keys go in out of order. Bytes compare as unsigned, which gives "", "B" (0x42), "a" (0x61), "b",
// "list" and last the key starting with 0xC3.
TEST(JSONWriterTest, WritesCompactOutputInKeyOrder) {
  Value::Dict dict;
  dict.Set("b", 1);
  dict.Set("a", Value());
  dict.Set("B", true);
  dict.Set("\xC3\xA9", "e");
  dict.Set("", 0.5);
  Value::List list;
  list.Append(1);
  list.Append(Value::Dict());
  list.Append(Value::List());
  list.Append("s");
  dict.Set("list", std::move(list));

  std::string json;
  ASSERT_TRUE(JSONWriter::Write(dict, &json));
  EXPECT_EQ(R"({"":0.5,"B":true,"a":null,"b":1,"list":[1,{},[],"s"],)"
            "\"\xC3\xA9\":\"e\"}",
            json);
  // Works as a check for layout whitespace because no key or string in this tree contains any.
  EXPECT_EQ(std::string::npos, json.find_first_of(" \n\r\t"));

  Value::List top;
  top.Append(false);
  ASSERT_TRUE(JSONWriter::Write(top, &json));
  EXPECT_EQ("[false]", json);
}

TEST(JSONWriterTest, PrettyPrints) {
  std::optional<Value> value =
      JSONReader::Read(R"({"a":[1,{"b":null}],"c":{},"d":[]})");
  ASSERT_TRUE(value);
  std::string json;
  ASSERT_TRUE(JSONWriter::WriteWithOptions(
      *value, JSONWriter::OPTIONS_PRETTY_PRINT, &json));
  // Each level indents by three spaces: "b" sits inside three containers and gets nine. A closing
  // bracket returns to its container's own level, and empty containers stay on one line.
  EXPECT_EQ(
      "{\n"
      "   \"a\": [\n"
      "      1,\n"
      "      {\n"
      "         \"b\": null\n"
      "      }\n"
      "   ],\n"
      "   \"c\": {},\n"
      "   \"d\": []\n"
      "}",
      json);
  EXPECT_EQ(*value, *JSONReader::Read(json));
  // json still holds the pretty text here, so the next check shows that an unknown option bit
  // clears it as well.
  EXPECT_FALSE(JSONWriter::WriteWithOptions(*value, 1 << 5, &json));
  EXPECT_TRUE(json.empty());
}

// Builds lists nested `depth` deep, from the inside out. The starting list is already one level,
// so the loop adds depth - 1 more: 3 gives [[[]]]. A depth of 0 also gives one list.
Value NestedLists(size_t depth) {
  Value value(Value::Type::LIST);
  for (size_t i = 1; i < depth; ++i) {
    Value::List outer;
    outer.Append(std::move(value));
    value = Value(std::move(outer));
  }
  return value;
}

TEST(JSONWriterTest, LimitsNestingDepthLikeTheReader) {
  std::string json;
  // The outermost list is written at depth 0, so the 64th is at depth 63 and passes the limit of
  // 64; a 65th would be at depth 64 and fail.
  EXPECT_TRUE(JSONWriter::Write(NestedLists(64), &json, 64));
  EXPECT_TRUE(JSONReader::Read(json, JSON_PARSE_RFC, 64));
  EXPECT_FALSE(JSONWriter::Write(NestedLists(65), &json, 64));
  EXPECT_TRUE(json.empty());

  Value::Dict dict;
  // The dictionary counts as a level: 63 lists inside it make 64, and the 64 set below make 65.
  dict.Set("a", NestedLists(63));
  EXPECT_TRUE(JSONWriter::Write(dict, &json, 64));
  dict.Set("a", NestedLists(64));
  EXPECT_FALSE(JSONWriter::Write(dict, &json, 64));
  EXPECT_FALSE(JSONWriter::Write(Value(std::move(dict)), &json, 64));

  // Scalars never check the depth, so a limit of 0 still admits them, while even an empty
  // container is refused.
  EXPECT_TRUE(JSONWriter::Write(Value(1), &json, 0));
  EXPECT_FALSE(JSONWriter::Write(Value(Value::Type::LIST), &json, 0));
  EXPECT_FALSE(JSONWriter::Write(Value::Dict(), &json, 0));

  // A larger max_depth cannot raise the ceiling: the writer, which recurses once per level, takes
  // the smaller of it and kAbsoluteMaxDepth.
  EXPECT_TRUE(JSONWriter::Write(NestedLists(kAbsoluteMaxDepth), &json));
  EXPECT_FALSE(
      JSONWriter::Write(NestedLists(kAbsoluteMaxDepth + 1), &json, SIZE_MAX));
}

// Reading the writer's output gives back the value the reader first made.
// The one exception is the number rule: a double holding an integer is
// written without a fraction, so 5.0 (or -0.0) comes back as the int 5 (or
// 0) when it fits an int. The corpus avoids those and the last test shows
// them.
TEST(JSONWriterTest, RoundTripsReaderOutput) {
  const std::string_view kCorpus[] = {
      "null",
      "true",
      "0",
      "-2147483648",
      "2147483648",
      "-9007199254740993",
      "1e300",
      "-1.5e-7",
      "0.1",
      "123.456",
      "5e-324",
      "1.7976931348623157e308",
      R"("")",
      R"("\u0000\u001f\b\f\n\r\t\"\\\/")",
      R"("\u2028\u2029\u00e9\uffff\ud83d\ude00")",
      "\"\xC3\xA9\xF4\x8F\xBF\xBF\x7F\"",
      "[]",
      "{}",
      R"([1,2.5,"x",null,true,false,[],{}])",
      R"({"z":1,"a":{"b":[{"c":{}}]},"":"","\u0000":0,"\u00e9":[]})",
      R"({"jsonrpc":"2.0","id":9007199254740991,"result":{"content":[)"
      R"({"type":"text","text":"line1\nline2"}],"isError":false}})",
  };
  for (std::string_view text : kCorpus) {
    SCOPED_TRACE(std::string(text));
    std::optional<Value> value = JSONReader::Read(text);
    ASSERT_TRUE(value);
    std::string json;
    ASSERT_TRUE(JSONWriter::Write(*value, &json));
    // Holds even for the text with line1\nline2, whose line break is written as a backslash and an
    // n.
    EXPECT_EQ(std::string::npos, json.find('\n'));
    std::optional<Value> back = JSONReader::Read(json);
    ASSERT_TRUE(back) << json;
    // Values are compared, not texts, since spelling may change: \/ comes out as a plain slash.
    EXPECT_EQ(*value, *back) << json;
  }
}

TEST(JSONWriterTest, IntegralDoublesComeBackAsInts) {
  for (std::string_view text : {"5.0", "-0.0", "1e2"}) {
    std::optional<Value> value = JSONReader::Read(text);
    ASSERT_TRUE(value);
    // Confirms the premise: a fraction or exponent makes the reader produce a double, even for
    // 1e2, which is then written as "100".
    ASSERT_TRUE(value->is_double());
    std::optional<Value> back = JSONReader::Read(WriteOrDie(*value));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->is_int()) << text;
    EXPECT_EQ(value->GetDouble(), back->GetDouble());
  }
}

}  // namespace
}  // namespace base
