// The reader against a reference reader of the same contract built on a
// different JSON library: on every input both must give the same verdict,
// and the same value, types and the sign of zero included, when they accept.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json_reader.h"
#include "base/json/test/json_mutator.h"
#include "base/json/test/json_reference_reader.h"
#include "base/values.h"
#include "gtest/gtest.h"

namespace base {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// The input with bytes outside printable ASCII shown as \xNN, cut short.
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The cut counts input bytes, not output characters: 200 unprintable bytes become 800
  // characters. For shorter texts substr() stops at the end.
  for (char ch : text.substr(0, 200)) {
    // Where char is signed, a byte such as 0xC3 would be negative, and the shift below would then
    // give a negative index into the table.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(ch);
    } else {
      out += "\\x";
      // High half first: 0xC3 gives index 12, 'C', then index 3, '3'.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  if (text.size() > 200) {
    out += "... (" + std::to_string(text.size()) + " bytes)";
  }
  return out;
}

// Reads `json` with both readers; returns whether the reader accepted it.
bool ExpectSameAsReference(std::string_view json,
                           size_t max_depth = kAbsoluteMaxDepth) {
  std::optional<Value> value =
      JSONReader::Read(json, JSON_PARSE_RFC, max_depth);
  std::optional<Value> reference = test::ReadJSONForReference(json, max_depth);
  // This is an expectation, not an assertion, so a mismatch is reported and the caller's remaining
  // inputs still run.
  EXPECT_EQ(reference.has_value(), value.has_value())
      << "input: '" << Printable(json) << "' depth " << max_depth;
  // Values can be compared only when both exist. If just one reader accepted, the check above has
  // already failed.
  if (value && reference) {
    EXPECT_TRUE(test::IdenticalJSONValues(*reference, *value))
        << "input: '" << Printable(json) << "'";
  }
  // The verdict returned is that of the reader under test, which lets callers count acceptances or
  // demand one.
  return value.has_value();
}

// Number texts: integers of every length around the 32- and 64-bit edges,
// fractions, exponents near the double range's ends, and malformed forms.
std::vector<std::string> NumberTexts() {
  // Several entries sit on either side of an edge. 9007199254740993 is 2^53 + 1, which no double
  // holds, so it must round. The long forms spell doubles near the maximum as plain integers:
  // 17976931348623157 with 292 zeros is 1.7976931348623157e308 and still fits, while the same with
  // 159 at the end does not. Likewise 1 with 308 zeros fits and with 309 zeros overflows.
  std::vector<std::string> numbers = {
      "0",
      "-0",
      "2147483647",
      "2147483648",
      "-2147483648",
      "-2147483649",
      "9007199254740991",
      "9007199254740993",
      "9223372036854775807",
      "9223372036854775808",
      "-9223372036854775808",
      "-9223372036854775809",
      "18446744073709551615",
      "18446744073709551616",
      "-18446744073709551615",
      "99999999999999999999",
      "100000000000000000000",
      "-99999999999999999999",
      "1" + std::string(308, '0'),
      "1" + std::string(309, '0'),
      "-1" + std::string(309, '0'),
      "17976931348623157" + std::string(292, '0'),
      "17976931348623159" + std::string(292, '0'),
      "0.1",
      "-0.0",
      "0e0",
      "-0e-5",
      "1.7976931348623157e308",
      "1.7976931348623159e308",
      "2.2250738585072014e-308",
      "2.2250738585072011e-308",
      "4.9406564584124654e-324",
      "2.4703282292062327e-324",
      "2.4703282292062328e-324",
      "5e-324",
      "1e-400",
      "-1e-400",
      "1e400",
      "123456789012345678901234567890e-30",
      "123456789012345678901234567890e300",
      "0." + std::string(400, '0') + "1",
      "3.14159265358979323846264338327950288419716939937510",
      "1e99999999999999999999",
      "1e-99999999999999999999",
      "1E+2",
      "1.5E-2",
      // Malformed.
      "01",
      "-01",
      "00000000000000000000001",
      "+1",
      ".5",
      "1.",
      "1.e1",
      "1e",
      "1e+",
      "-",
      "--1",
      "1-2",
      "123456789012345678901234-5",
      "123456789012345678901234.",
      "123456789012345678901234e",
      "0x10",
      "1_000",
  };
  // The leading digit decides on which side of a limit a length falls. With 10 digits, 1777777777
  // fits an int and 5777777777 does not; with 19 digits, the one starting with 9 is too large for
  // a signed 64-bit integer but not for an unsigned one.
  for (int digits = 1; digits <= 25; ++digits) {
    for (char lead : {'1', '5', '9'}) {
      // For one digit the tail is empty and the text is the lead alone. No lead is zero, so the
      // plain integers are well formed.
      const std::string integer = lead + std::string(digits - 1, '7');
      numbers.push_back(integer);
      numbers.push_back("-" + integer);
      // The fraction and the exponent make the number a DOUBLE even where the integer itself would
      // fit an int.
      numbers.push_back(integer + ".5");
      numbers.push_back(integer + "e-3");
    }
  }
  // The two mantissas part at the ends of the range. 1e-324 is under half the smallest double and
  // becomes zero, while 9.999999999999999e-324 does not; 1e308 is finite, while
  // 9.999999999999999e308 overflows. 1e22 is the last power of ten that a double holds exactly,
  // hence 22 and 23.
  for (int exponent :
       {-330, -324, -323, -308, -307, 0, 22, 23, 307, 308, 309}) {
    numbers.push_back("1e" + std::to_string(exponent));
    numbers.push_back("9.999999999999999e" + std::to_string(exponent));
  }
  return numbers;
}

TEST(JSONReaderDifferentialTest, Numbers) {
  for (const std::string& number : NumberTexts()) {
    // The same number is tried with each thing that can end it: the end of the input, a space, a
    // bracket, a brace and a comma. A malformed one must fail in all of these places.
    ExpectSameAsReference(number);
    ExpectSameAsReference(" " + number + " ");
    ExpectSameAsReference("[" + number + "]");
    ExpectSameAsReference("{\"n\":" + number + "}");
    ExpectSameAsReference("[1," + number + ",\"x\"]");
  }
}

// The reader takes integers too wide for 64 bits apart from the others;
// they must keep their place among the other numbers, and strings that look
// like them must stay strings.
TEST(JSONReaderDifferentialTest, WideIntegersAmongOtherValues) {
  // Thirty digits, where the largest unsigned 64-bit integer has twenty.
  const std::string_view kWide = "123456789012345678901234567890";
  const std::string wide(kWide);
  // The backslash cases turn on where a string ends. After an escaped quote the digits still
  // belong to the string; after an escaped backslash the next quote closes it, and the digits that
  // follow are a number. Later cases put an error beside a wide number, which must not hide it.
  const std::string cases[] = {
      "[" + wide + ",1,-" + wide + ",2.5," + wide + "]",
      "[1,2,3," + wide + "]",
      "{\"a\":\"" + wide + "\",\"b\":" + wide + ",\"" + wide + "\":-1}",
      "[\"\\\"" + wide + "\"," + wide + "]",
      "[\"\\\\\"," + wide + ",\"\\\\" + wide + "\"]",
      "[\"-" + wide + "\\\\\",[" + wide + "],{\"x\":[-" + wide + "]}]",
      "[true,false,null," + wide + "]",
      "[" + wide + ",1e400]",
      "[" + wide + ",tru]",
      "[" + wide + ",01]",
      "[" + wide + "," + wide + "x]",
      "[" + wide + wide + "]",
      "[" + wide + "\"a\"]",
      "[" + wide + "true]",
      "[" + wide + " " + wide + "]",
      "[" + wide + ",]",
      "{\"a\":" + wide + ",\"a\":1}",
      "[" + wide + ",\"\xC3\"]",
      "[" + wide + ",\"\\ud800\"]",
      "[" + wide + ",\"a\x01\"]",
      "[" + wide + ",\"unterminated]",
      wide,
      "-" + wide,
      wide + " 1",
      "\"" + wide + "\"",
  };
  for (const std::string& json : cases) {
    ExpectSameAsReference(json);
  }
  // Fixed expectations back up the comparison here, since two readers making the same mistake
  // would agree with each other.
  std::optional<Value> value =
      JSONReader::Read("[\"9" + wide + "\"," + wide + ",7]");
  ASSERT_TRUE(value);
  const Value::List& list = value->GetList();
  ASSERT_EQ(3u, list.size());
  EXPECT_EQ("9" + wide, list[0].GetString());
  EXPECT_EQ(1.2345678901234568e29, list[1].GetDouble());
  EXPECT_EQ(7, list[2].GetInt());
}

TEST(JSONReaderDifferentialTest, StringsAndEscapes) {
  // The raw literals hand the backslashes to the reader undecoded. The lone backslash escapes the
  // quote placed after it, so it leaves the string unterminated when it stands at the end.
  const std::string_view kPieces[] = {
      "",
      "abc",
      R"(\")",
      R"(\\)",
      R"(\/)",
      R"(\b\f\n\r\t)",
      R"(\u0000)",
      R"(\u001f)",
      R"(\u0041\u00e9\u20AC)",
      R"(\uFFFF)",
      R"(\uD83D\uDE00)",
      R"(\udbff\udfff)",
      R"(\ud800)",
      R"(\udc00)",
      R"(\ud800\u0041)",
      R"(\ud800x)",
      R"(\ud800\ud800)",
      R"(\udc00\ud800)",
      R"(\ud83d\\)",
      R"(\u12)",
      R"(\u12G4)",
      R"(\U0041)",
      R"(\x41)",
      R"(\a)",
      R"(\')",
      R"(\)",
      "\t",
      "\n",
      "\x01",
      "\x1F",
      "\x7F",
      "\xC3\xA9",
      "\xE2\x80\xA8",
      "\xF0\x9F\x98\x80",
      "\xF4\x8F\xBF\xBF",
  };
  for (std::string_view piece : kPieces) {
    const std::string text(piece);
    ExpectSameAsReference("\"" + text + "\"");
    // Here the piece has ordinary characters around it and then stands alone in a second string,
    // so reading must resume properly after it.
    ExpectSameAsReference("[\"x" + text + "y\",\"" + text + "\"]");
    // Keys go through the same escapes as values; the empty piece makes an empty key, which is
    // allowed.
    ExpectSameAsReference("{\"" + text + "\":1}");
    // The opening quote and 70 letters put the piece at byte 71, with 70 more letters behind it,
    // well away from both ends of the string.
    ExpectSameAsReference("\"" + std::string(70, 'a') + text +
                          std::string(70, 'b') + "\"");
  }
}

TEST(JSONReaderDifferentialTest, InvalidUtf8) {
  std::vector<std::string> sequences;
  // Every lead byte with no, one, two and three continuation bytes of the
  // edges of the continuation range.
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (const char* tail : {"", "\x80", "\xBF", "\x80\x80", "\xBF\xBF",
                             "\x80\x80\x80", "\x9F\xBF\xBF"}) {
      // Some combinations are valid, such as C3 80, so the test covers wrong refusals as well as
      // wrong acceptances.
      sequences.push_back(std::string(1, static_cast<char>(lead)) + tail);
    }
  }
  // Overlong forms, surrogates and the ends of the code space.
  for (const char* s :
       {"\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xE0\xA0\x80",
        "\xED\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xEE\x80\x80",
        "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF", "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80"}) {
    // Valid neighbours stand beside the bad forms: E0 A0 80 is the first code point that needs
    // three bytes, ED 9F BF is the last before the surrogates, and F4 8F BF BF is U+10FFFF, the
    // last of all.
    sequences.push_back(s);
  }
  for (const std::string& s : sequences) {
    ExpectSameAsReference("\"" + s + "\"");
    ExpectSameAsReference("{\"" + s + "\":0}");
    // Outside a string even well-formed multibyte characters are refused, both after a value and
    // before one.
    ExpectSameAsReference("[1]" + s);
    ExpectSameAsReference(s + "1");
    // Far into a long string, where the parser works in wide blocks.
    ExpectSameAsReference("\"" + std::string(100, 'x') + s +
                          std::string(100, 'y') + "\"");
  }
}

TEST(JSONReaderDifferentialTest, NestingAtEveryLimit) {
  // Each shape repeats its opening and closing text around a core. A repetition need not be one
  // level: the shape with "k" adds two each time and its core one more, so 32 repetitions nest 65
  // deep. The shape with no closing text stays incomplete at every depth above zero.
  const struct {
    std::string_view open, core, close;
  } kShapes[] = {
      {"[", "", "]"},         {"[", "1", "]"},          {"{\"a\":", "1", "}"},
      {"{\"a\":", "{}", "}"}, {"[{\"k\":", "[]", "}]"}, {"[", "", ""},
      {"[1,", "2", "]"},
  };
  for (const auto& shape : kShapes) {
    for (size_t depth : {0, 1, 2, 63, 64, 65, 199, 200, 201, 202, 1000}) {
      std::string json;
      for (size_t i = 0; i < depth; ++i) {
        json += shape.open;
      }
      json += shape.core;
      for (size_t i = 0; i < depth; ++i) {
        json += shape.close;
      }
      // No repetitions around an empty core leave an empty text, which GrammarEdges already
      // covers.
      if (json.empty()) {
        continue;
      }
      // The limits above 200 are lowered to 200, so 201 nested arrays must be refused under 100000
      // too.
      for (size_t limit : {0, 1, 2, 64, 65, 200, 201, 100000}) {
        ExpectSameAsReference(json, limit);
      }
    }
  }
}

TEST(JSONReaderDifferentialTest, GrammarEdges) {
  const std::string_view kInputs[] = {
      "",
      " ",
      "\t\r\n",
      "null",
      "nul",
      "nulll",
      "true",
      "True",
      "false",
      "falsey",
      "\xEF\xBB\xBF{}",
      "\xEF\xBB",
      "\f1",
      "1\v",
      "[1]x",
      "[1] [2]",
      "{} {}",
      "1 2",
      "1\0"sv,
      "\"a\0b\""sv,
      "[",
      "]",
      "[1",
      "[1,]",
      "[,1]",
      "[1,,2]",
      "[1 2]",
      "{\"a\":1,}",
      "{a:1}",
      "{'a':1}",
      "{1:1}",
      "{\"a\" 1}",
      "{\"a\":}",
      "{\"a\"}",
      "[1:2]",
      "{\"a\",1}",
      "// c\n1",
      "/* c */1",
      "# c\n1",
      R"({"a":1,"a":2})",
      R"({"a":1,"\u0061":2})",
      R"({"x":{"a":1,"b":2,"a":3}})",
      R"([{"a":1},{"a":2}])",
      R"({"a":1,"A":2,"a ":3})",
      R"({"":1,"":2})",
      "[NaN]",
      "[Infinity]",
      "[-Infinity]",
      "\"\\u0000\"",
      "[[],{},[{}]]",
      " { \"a\" : [ 1 , { \"b\" : null } ] } ",
  };
  for (std::string_view input : kInputs) {
    ExpectSameAsReference(input);
  }
}

// A tool result of the size the relay carries: text, a large base64
// payload, escapes and numbers, as the browser writes them.
TEST(JSONReaderDifferentialTest, LargeToolResult) {
  std::string base64;
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  uint32_t state = 7;
  for (int i = 0; i < (1 << 20); ++i) {
    state = state * 1664525u + 1013904223u;
    base64.push_back(kAlphabet[state >> 26]);
  }
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    // This text is pasted into the JSON as it stands, so its quotes, newline and tab must already
    // be escaped. The accented letter appears both as raw UTF-8 and as an escape.
    text += "Line " + std::to_string(i) +
            ": caf\xC3\xA9 \\\"quoted\\\" \\u00e9\\n\\ttab \xF0\x9F\x98\x80 ";
  }
  // The ids mix the number kinds: 1 and -2 are INTEGER, 3000000000 is past the int range and
  // becomes DOUBLE, and the last is too wide for 64 bits.
  const std::string json =
      R"({"content":[{"type":"text","text":")" + text +
      R"("},{"type":"image","mimeType":"image/png","data":")" + base64 +
      R"("}],"isError":false,"structuredContent":{"width":1920,)"
      R"("height":1080,"scale":1.25,"ids":[1,-2,3000000000,)"
      R"(123456789012345678901234567890]}})";
  // Agreement alone would also hold if both readers refused the document, so acceptance is
  // required as well.
  EXPECT_TRUE(ExpectSameAsReference(json));
}

// Random edits of valid documents, compared on both readers.
TEST(JSONReaderDifferentialTest, MutatedDocuments) {
  const std::string_view kSeeds[] = {
      R"({"jsonrpc":"2.0","id":12,"method":"tools/call","params":{"name":)"
      R"("a\u00e9\ud83d\ude00","arguments":{"x":[1,-2.5e-3,true,null]}}})",
      R"([0,-0,1e5,"\n\t\\\"",{"":{}},[[[]]],12345678901234567890123])",
      "\"\xF0\x9F\x98\x80\xE2\x80\xA8\xC3\xA9\"",
      R"({"type":"response","requestToken":"7","response":{"result":)"
      R"({"content":[{"type":"text","text":"ok"}]}}})",
  };
  const char kBytes[] = {
      '[', ']', '{', '}',    ',',    ':',    '"',    '\\',   'u',  'e', '-',
      '+', '.', '0', '1',    '9',    ' ',    '\n',   '\t',   '\0', '/', '*',
      'n', 't', 'f', '\x80', '\xC3', '\xED', '\xF4', '\xFF', 'd',  '8', 'E'};
  // The array holds a NUL and has no terminator, so its length has to be passed explicitly.
  test::JSONMutator mutator(2026, std::string_view(kBytes, sizeof(kBytes)));
  int accepted = 0;
  for (std::string_view seed : kSeeds) {
    for (int round = 0; round < 2000; ++round) {
      const std::string json = mutator.Mutate(seed);
      // The limits are close to the depth of the seeds, so nesting decides some verdicts too. The
      // first seed opens four levels and is refused unedited under a limit of 3.
      accepted += ExpectSameAsReference(json, 1 + mutator.Next() % 8) ? 1 : 0;
    }
  }
  // The edits must leave a fair share of inputs valid to mean anything.
  EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace base
