/*
 * Checks the conversions between numbers and text, mostly from tables that pair an input with its
 * expected result. The parser tests look at two things per row, the returned flag and the value
 * written to the output, because a failed parse still has a defined value. The integer parsers
 * share CheckIntCases(), with a lambda adapting the call to the parser; the StringToDouble,
 * DoubleToString and HexStringToBytes tests loop over tables of their own. The two directions meet
 * at the end of the DoubleToString and HexStringToBytes tests, where formatted text is parsed
 * again and compared with what it came from.
 */
#include "base/strings/string_number_conversions.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

// One input and what each parser makes of it.
template <typename T>
struct IntCase {
  // Ends at its first NUL when it becomes a string_view, so an input with an embedded NUL can't be
  // a row here and needs a check of its own.
  const char* input;
  // Expected even when `success` is false: the clamped limit, the number that was readable, or 0.
  T output;
  bool success;
};

// `convert` is called as convert(const char*, T*) and returns the parser's flag. Callers name T
// themselves, since it can't be deduced from a braced list of cases.
template <typename T, typename Fn>
void CheckIntCases(const std::vector<IntCase<T>>& cases, Fn convert) {
  for (const IntCase<T>& c : cases) {
    // Puts the input into any failure message. The checks below are EXPECTs, so one bad row
    // doesn't hide the rows after it.
    SCOPED_TRACE(c.input);
    // Start from a value no case expects, to see that it is always written.
    T output = static_cast<T>(42);
    EXPECT_EQ(c.success, convert(c.input, &output));
    EXPECT_EQ(c.output, output);
  }
}

TEST(StringNumberConversionsTest, StringToInt) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // One table for both overloads. At most one sign is accepted, so in "+-1" the second sign stands
  // where a digit must be and the result is 0, not 1 or -1. In "0x10" the leading 0 is a complete
  // number and "x10" is junk after it.
  const std::vector<IntCase<int>> cases = {
      {"0", 0, true},
      {"-0", 0, true},
      {"+0", 0, true},
      {"7", 7, true},
      {"-7", -7, true},
      {"+7", 7, true},
      {"00000000000000000000000000042", 42, true},
      {"-0042", -42, true},
      {"2147483647", kMax, true},
      {"-2147483648", kMin, true},
      // Overflow and underflow clamp, however far past the limit.
      {"2147483648", kMax, false},
      {"-2147483649", kMin, false},
      {"99999999999999999999999", kMax, false},
      {"-99999999999999999999999", kMin, false},
      {"2147483648x", kMax, false},
      // Nothing to read.
      {"", 0, false},
      {"-", 0, false},
      {"+", 0, false},
      {"x", 0, false},
      {"+-1", 0, false},
      {"-+1", 0, false},
      {"--1", 0, false},
      {"- 1", 0, false},
      {".5", 0, false},
      // Whitespace: before gives the value after it, after is junk.
      {" 42", 42, false},
      {"\t\n\v\f\r 42", 42, false},
      {" -42", -42, false},
      {"42 ", 42, false},
      {"42\n", 42, false},
      // Trailing junk keeps the prefix.
      {"42x", 42, false},
      {"-42.5", -42, false},
      {"1e3", 1, false},
      {"0x10", 0, false},
      {"12 34", 12, false},
  };
  CheckIntCases<int>(cases, [](const char* in, int* out) {
    return StringToInt(std::string_view(in), out);
  });
  CheckIntCases<int>(cases, [](const char* in, int* out) {
    // Widens char by char, which gives the right UTF-16 because the inputs in the table are all
    // ASCII. A row with other bytes would need a real conversion.
    const std::string s(in);
    return StringToInt(std::u16string(s.begin(), s.end()), out);
  });

  // An embedded NUL is junk like any other.
  int output = 0;
  // The explicit length 4 keeps the NUL and the 3 in the view; without it the view would be "12"
  // and parse cleanly. The literal is split because "\03" would be read as a single octal escape.
  EXPECT_FALSE(StringToInt(std::string_view("12\0"
                                            "3",
                                            4),
                           &output));
  EXPECT_EQ(12, output);
  // So is a character outside ASCII, even one with a digit's meaning.
  EXPECT_FALSE(StringToInt(u"4\u0665", &output));
  EXPECT_EQ(4, output);
}

TEST(StringNumberConversionsTest, StringToUint) {
  constexpr unsigned kMax = std::numeric_limits<unsigned>::max();
  // 4294967296 is 2^32, which would wrap to 0 in 32 bits, so the row tells clamping from wrapping.
  // "-0" fails although its value would fit: for an unsigned type the '-' itself is the error.
  CheckIntCases<unsigned>(
      {
          {"0", 0, true},
          {"+7", 7, true},
          {"007", 7, true},
          {"4294967295", kMax, true},
          {"4294967296", kMax, false},
          {"-0", 0, false},
          {"-1", 0, false},
          {"-4294967296", 0, false},
          {"", 0, false},
          {" 7", 7, false},
          {"7 ", 7, false},
      },
      [](const char* in, unsigned* out) { return StringToUint(in, out); });
}

TEST(StringNumberConversionsTest, StringToInt64) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // The first two rows lie one past the 32-bit limits, so they fail if the value passes through an
  // int. "+09223372036854775807" shows that the sign and leading zeros don't count towards
  // overflow. 18446744073709551616 is 2^64 and would wrap to 0.
  CheckIntCases<int64_t>(
      {
          {"2147483648", 2147483648LL, true},
          {"-2147483649", -2147483649LL, true},
          {"9223372036854775807", kMax, true},
          {"-9223372036854775808", kMin, true},
          {"+09223372036854775807", kMax, true},
          {"9223372036854775808", kMax, false},
          {"-9223372036854775809", kMin, false},
          {"18446744073709551616", kMax, false},
          {"-", 0, false},
          {" -1", -1, false},
          {"-1 ", -1, false},
      },
      [](const char* in, int64_t* out) { return StringToInt64(in, out); });
}

TEST(StringNumberConversionsTest, StringToUint64AndSizeT) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // The two overflow rows fail at different steps of value * 10 + digit: 18446744073709551616 when
  // its last 6 is added to 18446744073709551610, and 184467440737095516150 already when
  // 18446744073709551615 is multiplied by 10.
  const std::vector<IntCase<uint64_t>> cases = {
      {"0", 0, true},
      {"9223372036854775808", 9223372036854775808ULL, true},
      {"18446744073709551615", kMax, true},
      {"18446744073709551616", kMax, false},
      {"184467440737095516150", kMax, false},
      {"-1", 0, false},
      {"-18446744073709551616", 0, false},
      {"+1", 1, true},
      {"", 0, false},
      {"\t1", 1, false},
      {"1x", 1, false},
  };
  CheckIntCases<uint64_t>(cases, [](const char* in, uint64_t* out) {
    return StringToUint64(in, out);
  });

  // The expected values are 64 bits wide; with a narrower size_t the clamped results would differ.
  // This isn't a template, so the branch is compiled even when it is discarded, and the cast below
  // keeps the braces free of a narrowing error.
  if constexpr (sizeof(size_t) == sizeof(uint64_t)) {
    // size_t and uint64_t may be distinct types of the same width, which makes their IntCase types
    // distinct too, so the rows are copied one by one.
    std::vector<IntCase<size_t>> size_cases;
    for (const IntCase<uint64_t>& c : cases)
      size_cases.push_back({c.input, static_cast<size_t>(c.output), c.success});
    CheckIntCases<size_t>(size_cases, [](const char* in, size_t* out) {
      return StringToSizeT(in, out);
    });
  }
}

TEST(StringNumberConversionsTest, HexStringToInt) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // The digits are a magnitude, not a bit pattern: "ffffffff" overflows to kMax instead of giving
  // -1, and the minimum is written "-80000000". The sign goes before the prefix, so "0x-1" has no
  // digits. ':' follows '9' in ASCII and 'g' follows 'f', which tests the edges of the digit
  // ranges.
  CheckIntCases<int>(
      {
          {"0", 0, true},
          {"42", 0x42, true},
          {"-42", -0x42, true},
          {"+42", 0x42, true},
          {"0x42", 0x42, true},
          {"0X42", 0x42, true},
          {"-0x42", -0x42, true},
          {"+0x42", 0x42, true},
          {"aBcDeF", 0xabcdef, true},
          {"0x0f", 0xf, true},
          {"7fffffff", kMax, true},
          {"0x7FFFFFFF", kMax, true},
          {"-80000000", kMin, true},
          {"80000000", kMax, false},
          {"ffffffff", kMax, false},
          {"-80000001", kMin, false},
          {"", 0, false},
          {"-", 0, false},
          {"0x", 0, false},
          {"x42", 0, false},
          {"0x-1", 0, false},
          {"hgfe", 0, false},
          {"efgh", 0xef, false},
          {"0xefgh", 0xef, false},
          {" 45", 0x45, false},
          {"\t\n\v\f\r 0x45", 0x45, false},
          {"45 ", 0x45, false},
          {"45:", 0x45, false},
      },
      [](const char* in, int* out) { return HexStringToInt(in, out); });
}

TEST(StringNumberConversionsTest, StringToDouble) {
  constexpr double kMaxDouble = std::numeric_limits<double>::max();
  // For a floating point type min() is the smallest positive normal value, not the most negative
  // one; denorm_min() is smaller still.
  constexpr double kMinNormal = std::numeric_limits<double>::min();
  constexpr double kSmallest = std::numeric_limits<double>::denorm_min();
  // Range is judged on digits and exponent together: "-100000000000000000000e300" is -1e320 and
  // overflows, while "0e99999999999999999999" stays zero. An exponent without digits isn't part of
  // the number, so "1e+" reads as 1 with "e+" left over.
  const struct {
    const char* input;
    double output;
    bool success;
  } kCases[] = {
      {"0", 0.0, true},
      {"1", 1.0, true},
      {"-1.5", -1.5, true},
      {"+2", 2.0, true},
      {".5", 0.5, true},
      {"-.5", -0.5, true},
      {"5.", 5.0, true},
      {"007.25", 7.25, true},
      {"1e10", 1e10, true},
      {"1E-3", 1e-3, true},
      {"1e+3", 1e3, true},
      {"2.5e-2", 0.025, true},
      {"0.1", 0.1, true},
      {"123456789012345678901234567890", 1.2345678901234568e29, true},
      {"1.7976931348623157e308", kMaxDouble, true},
      {"2.2250738585072014e-308", kMinNormal, true},
      {"4.9406564584124654e-324", kSmallest, true},
      {"0e99999999999999999999", 0.0, true},
      // Too small for any double: zero, and no error.
      {"1e-400", 0.0, true},
      {"0.0000000000000000000000000000000000000000001e-300", 0.0, true},
      // Too large: infinity with the sign, and an error.
      {"1e309", HUGE_VAL, false},
      {"-1e309", -HUGE_VAL, false},
      {"1.8e308", HUGE_VAL, false},
      {"1e99999999999999999999", HUGE_VAL, false},
      {"-100000000000000000000e300", -HUGE_VAL, false},
      // No number at all.
      {"", 0.0, false},
      {"-", 0.0, false},
      {"+", 0.0, false},
      {".", 0.0, false},
      {"e5", 0.0, false},
      {".e5", 0.0, false},
      {"+-1", 0.0, false},
      {"--1", 0.0, false},
      {"inf", 0.0, false},
      {"-inf", 0.0, false},
      {"infinity", 0.0, false},
      {"Infinity", 0.0, false},
      {"nan", 0.0, false},
      {"NaN", 0.0, false},
      // Hex is a zero with junk after it.
      {"0x10", 0.0, false},
      {"0x1p3", 0.0, false},
      // Junk after the number keeps the number.
      {"1.5x", 1.5, false},
      {"1e", 1.0, false},
      {"1e+", 1.0, false},
      {"1e-", 1.0, false},
      {"1.5e3e2", 1500.0, false},
      {"1..2", 1.0, false},
      {"1,5", 1.0, false},
      {"1.5 ", 1.5, false},
      {"1.5\n", 1.5, false},
      // Leading whitespace: the number after it, but an error.
      {" 1.5", 1.5, false},
      {"\t\n\v\f\r-2", -2.0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    double output = 42.0;
    EXPECT_EQ(c.success, StringToDouble(c.input, &output));
    // Exact equality is intended, as parsing must give the nearest double. It can't tell 0.0 from
    // -0.0, hence the signbit() checks after the loop.
    EXPECT_EQ(c.output, output);

    const std::string s(c.input);
    // Reset, or the value left by the first overload would hide a second one that writes nothing.
    output = 42.0;
    EXPECT_EQ(c.success,
              StringToDouble(std::u16string(s.begin(), s.end()), &output));
    EXPECT_EQ(c.output, output);
  }

  double output = 0.0;
  EXPECT_TRUE(StringToDouble("-0", &output));
  EXPECT_TRUE(std::signbit(output));
  // Underflow keeps the sign, so this is negative zero.
  EXPECT_TRUE(StringToDouble("-1e-400", &output));
  EXPECT_TRUE(std::signbit(output));
  EXPECT_EQ(0.0, output);

  EXPECT_FALSE(StringToDouble(u"2.5\u00bd", &output));
  EXPECT_EQ(2.5, output);
  EXPECT_FALSE(StringToDouble(std::string_view("3\0"
                                               "1",
                                               3),
                              &output));
  EXPECT_EQ(3.0, output);
}

TEST(StringNumberConversionsTest, IntegersToString) {
  EXPECT_EQ("0", NumberToString(0));
  EXPECT_EQ("-1", NumberToString(-1));
  // The minimum has no positive counterpart in its own type, so formatting can't simply negate the
  // value first.
  EXPECT_EQ("-2147483648", NumberToString(std::numeric_limits<int>::min()));
  EXPECT_EQ("4294967295", NumberToString(std::numeric_limits<unsigned>::max()));
  EXPECT_EQ("-9223372036854775808",
            NumberToString(std::numeric_limits<long long>::min()));
  EXPECT_EQ("18446744073709551615",
            NumberToString(std::numeric_limits<unsigned long long>::max()));
  EXPECT_EQ("123", NumberToString(123L));
  EXPECT_EQ("123", NumberToString(123UL));
  // int64_t is long on some platforms and long long on others; the call must find an overload
  // either way.
  EXPECT_EQ("-9223372036854775808",
            NumberToString(std::numeric_limits<int64_t>::min()));
  EXPECT_EQ("18446744073709551615",
            NumberToString(std::numeric_limits<uint64_t>::max()));
  EXPECT_EQ("42", NumberToString(size_t{42}));

  EXPECT_EQ(u"-2147483648", NumberToString16(std::numeric_limits<int>::min()));
  EXPECT_EQ(u"18446744073709551615",
            NumberToString16(std::numeric_limits<uint64_t>::max()));
  EXPECT_EQ(u"0.1", NumberToString16(0.1));
}

TEST(StringNumberConversionsTest, DoubleToString) {
  // Plain digits are used from 1e-6 up to, but not including, 1e21, and the rows sit on both sides
  // of each limit. 9007199254740993 is 2^53 + 1, which no double holds, so the literal itself is
  // already ...992. The smallest denormal prints as "5e-324" because one digit is enough to read
  // it back.
  const struct {
    double input;
    const char* output;
  } kCases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-1.0, "-1"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.5, "1.5"},
      {-1.25, "-1.25"},
      {100.0, "100"},
      {123.456, "123.456"},
      {1.0 / 3.0, "0.3333333333333333"},
      {9007199254740993.0, "9007199254740992"},
      {1e20, "100000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e21, "1e+21"},
      {-1e21, "-1e+21"},
      {1.5e21, "1.5e+21"},
      {1e100, "1e+100"},
      {0.000001, "0.000001"},
      {0.0000015, "0.0000015"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {-1.5e-7, "-1.5e-7"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(c.output, NumberToString(c.input));
  }

  // Every finite output reads back as the same double.
  for (const auto& c : kCases) {
    // StringToDouble() rejects "NaN" and "Infinity", and NaN wouldn't compare equal to itself
    // anyway.
    if (!std::isfinite(c.input))
      continue;
    SCOPED_TRACE(c.output);
    double read_back = 42.0;
    EXPECT_TRUE(StringToDouble(NumberToString(c.input), &read_back));
    // -0.0 passes as well: it prints as "0" and reads back as 0.0, which compares equal though the
    // sign is gone.
    EXPECT_EQ(c.input, read_back);
  }
}

TEST(StringNumberConversionsTest, HexEncode) {
  EXPECT_EQ("", HexEncode(std::string_view()));
  const std::vector<uint8_t> bytes = {0x00, 0x01, 0x7f, 0x80, 0xab, 0xff};
  EXPECT_EQ("00017F80ABFF", HexEncode(bytes));
  // The length 4 takes in the NUL, which must come out as "00" and not end the text.
  EXPECT_EQ("666F6F00", HexEncode(std::string_view("foo\0", 4)));
}

TEST(StringNumberConversionsTest, HexStringToBytes) {
  // An odd length is refused before any pair is read, so "012" appends nothing although "01" is a
  // good pair. "01 2" has an even length, so 0x01 is appended before the pair " 2" fails.
  const struct {
    const char* input;
    std::vector<uint8_t> output;  // What ends up appended.
    bool success;
  } kCases[] = {
      {"00", {0x00}, true},
      {"00017F80ABFF", {0x00, 0x01, 0x7f, 0x80, 0xab, 0xff}, true},
      {"abCDef", {0xab, 0xcd, 0xef}, true},
      {"", {}, false},
      {"0", {}, false},
      {"012", {}, false},
      {"0x01", {}, false},
      {"+01", {}, false},
      {"01 2", {0x01}, false},
      {"0102zz", {0x01, 0x02}, false},
      {"01g2", {0x01}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    std::vector<uint8_t> output;
    EXPECT_EQ(c.success, HexStringToBytes(c.input, &output));
    EXPECT_EQ(c.output, output);
  }

  // Appends, and round-trips HexEncode().
  std::vector<uint8_t> output = {0x42};
  std::vector<uint8_t> all(256);
  for (size_t i = 0; i < all.size(); ++i)
    all[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(HexStringToBytes(HexEncode(all), &output));
  // The 0x42 already there plus 256 decoded bytes. This is an ASSERT because the lines below index
  // into the vector.
  ASSERT_EQ(257u, output.size());
  EXPECT_EQ(0x42, output[0]);
  EXPECT_EQ(all, std::vector<uint8_t>(output.begin() + 1, output.end()));
}

}  // namespace
}  // namespace base
