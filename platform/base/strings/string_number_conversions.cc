#include "base/strings/string_number_conversions.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <type_traits>

#include "base/strings/string_util.h"

namespace base {

namespace {

template <typename Char>
bool IsAsciiWhitespace(Char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// The value of `c` as a digit in `base` (10 or 16), or -1.
template <int kBase, typename Char>
int DigitValue(Char c) {
  if (c >= '0' && c <= '9')
    return static_cast<int>(c - '0');
  if constexpr (kBase == 16) {
    if (c >= 'a' && c <= 'f')
      return static_cast<int>(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
      return static_cast<int>(c - 'A') + 10;
  }
  return -1;
}

template <typename T, int kBase, typename Char>
bool StringToIntImpl(std::basic_string_view<Char> input, T* output) {
  constexpr T kMax = std::numeric_limits<T>::max();
  constexpr T kMin = std::numeric_limits<T>::min();
  const size_t size = input.size();
  size_t pos = 0;

  // Leading whitespace is skipped to make the best guess, but the
  // conversion is not perfect.
  bool perfect = true;
  while (pos < size && IsAsciiWhitespace(input[pos])) {
    perfect = false;
    ++pos;
  }

  bool negative = false;
  if (pos < size && input[pos] == '-') {
    if constexpr (!std::is_signed_v<T>) {
      *output = 0;
      return false;
    }
    negative = true;
    ++pos;
  } else if (pos < size && input[pos] == '+') {
    ++pos;
  }

  if constexpr (kBase == 16) {
    if (size - pos >= 2 && input[pos] == '0' &&
        (input[pos + 1] == 'x' || input[pos + 1] == 'X')) {
      pos += 2;
    }
  }

  if (pos == size || DigitValue<kBase>(input[pos]) < 0) {
    *output = 0;
    return false;
  }

  T value = 0;
  for (; pos < size; ++pos) {
    const int digit = DigitValue<kBase>(input[pos]);
    if (digit < 0) {
      // Trailing characters: keep what was read so far.
      *output = value;
      return false;
    }
    const T d = static_cast<T>(digit);
    if (!negative) {
      if (value > (kMax - d) / kBase) {
        *output = kMax;
        return false;
      }
      value = static_cast<T>(value * kBase + d);
    } else {
      // Integer division rounds toward zero, which for these non-positive
      // values is rounding up: exactly the bound that is still in range.
      if (value < (kMin + d) / kBase) {
        *output = kMin;
        return false;
      }
      value = static_cast<T>(value * kBase - d);
    }
  }
  *output = value;
  return perfect;
}

bool StringToDoubleImpl(std::string_view input, double* output) {
  const size_t size = input.size();
  size_t pos = 0;
  bool perfect = true;
  while (pos < size && IsAsciiWhitespace(input[pos])) {
    perfect = false;
    ++pos;
  }

  bool negative = false;
  if (pos < size && (input[pos] == '-' || input[pos] == '+')) {
    negative = input[pos] == '-';
    ++pos;
  }

  // Scan the number ourselves, so that from_chars() sees nothing but digits,
  // a point and an exponent: no second sign, "inf", "nan" or hex. Along the
  // way, work out the decimal exponent of the first significant digit, which
  // tells an overflow from an underflow when from_chars() reports either.
  const size_t start = pos;
  size_t digits = 0;
  int64_t magnitude = 0;
  bool seen_nonzero = false;
  while (pos < size && IsAsciiDigit(input[pos])) {
    if (seen_nonzero || input[pos] != '0') {
      if (seen_nonzero)
        ++magnitude;
      seen_nonzero = true;
    }
    ++digits;
    ++pos;
  }
  if (pos < size && input[pos] == '.') {
    ++pos;
    while (pos < size && IsAsciiDigit(input[pos])) {
      if (!seen_nonzero) {
        --magnitude;
        seen_nonzero = input[pos] != '0';
      }
      ++digits;
      ++pos;
    }
  }
  if (digits == 0) {
    *output = 0.0;
    return false;
  }
  // An exponent counts only when it has a digit; "1e" is 1 and then junk.
  if (pos < size && (input[pos] == 'e' || input[pos] == 'E')) {
    size_t exponent_pos = pos + 1;
    bool exponent_negative = false;
    if (exponent_pos < size &&
        (input[exponent_pos] == '-' || input[exponent_pos] == '+')) {
      exponent_negative = input[exponent_pos] == '-';
      ++exponent_pos;
    }
    if (exponent_pos < size && IsAsciiDigit(input[exponent_pos])) {
      int64_t exponent = 0;
      for (; exponent_pos < size && IsAsciiDigit(input[exponent_pos]);
           ++exponent_pos) {
        // Far past the range of any double; stop counting there.
        if (exponent < 1'000'000'000)
          exponent = exponent * 10 + (input[exponent_pos] - '0');
      }
      magnitude += exponent_negative ? -exponent : exponent;
      pos = exponent_pos;
    }
  }
  const size_t end = pos;

  double value = 0.0;
  const std::from_chars_result result =
      std::from_chars(input.data() + start, input.data() + end, value,
                      std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    if (magnitude >= 0) {
      *output = negative ? -HUGE_VAL : HUGE_VAL;
      return false;
    }
    // Too small for a double: that rounds to zero and is no error.
    value = 0.0;
  } else if (result.ec != std::errc() || result.ptr != input.data() + end) {
    // Cannot happen for what was scanned above; fail safe all the same.
    *output = 0.0;
    return false;
  }
  *output = negative ? -value : value;
  return perfect && end == size;
}

// Only the ASCII prefix of `input` can be part of a number.
std::string AsciiPrefix(std::u16string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char16_t c : input) {
    if (c >= 0x80)
      break;
    result.push_back(static_cast<char>(c));
  }
  return result;
}

std::u16string Widen(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

template <typename T>
std::string IntToString(T value) {
  // Enough for any 64-bit value and its sign.
  char buffer[24];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string NumberToString(int value) {
  return IntToString(value);
}
std::string NumberToString(unsigned value) {
  return IntToString(value);
}
std::string NumberToString(long value) {
  return IntToString(value);
}
std::string NumberToString(unsigned long value) {
  return IntToString(value);
}
std::string NumberToString(long long value) {
  return IntToString(value);
}
std::string NumberToString(unsigned long long value) {
  return IntToString(value);
}

std::string NumberToString(double value) {
  if (std::isnan(value))
    return "NaN";
  if (std::isinf(value))
    return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0)
    return "0";

  // The shortest digits that round-trip, as "-d.ddde+XX".
  char buffer[40];
  const std::to_chars_result result = std::to_chars(
      buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
  const std::string_view scientific(buffer,
                                    static_cast<size_t>(result.ptr - buffer));
  const size_t e = scientific.find('e');
  std::string digits;
  size_t pos = 0;
  const bool negative = scientific[0] == '-';
  if (negative)
    ++pos;
  for (; pos < e; ++pos) {
    if (scientific[pos] != '.')
      digits.push_back(scientific[pos]);
  }
  int exponent = 0;
  const char* exponent_begin = scientific.data() + e + 1;
  if (*exponent_begin == '+')
    ++exponent_begin;
  std::from_chars(exponent_begin, scientific.data() + scientific.size(),
                  exponent);

  // ECMAScript's layout: k significant digits, with the decimal point after
  // the first n of them.
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;
  std::string text = negative ? "-" : "";
  if (k <= n && n <= 21) {
    text += digits;
    text.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    text.append(digits, 0, static_cast<size_t>(n));
    text += '.';
    text.append(digits, static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    text += "0.";
    text.append(static_cast<size_t>(-n), '0');
    text += digits;
  } else {
    text += digits[0];
    if (k > 1) {
      text += '.';
      text.append(digits, 1);
    }
    text += 'e';
    text += n - 1 >= 0 ? '+' : '-';
    text += IntToString(n - 1 >= 0 ? n - 1 : 1 - n);
  }
  return text;
}

std::u16string NumberToString16(int value) {
  return Widen(NumberToString(value));
}
std::u16string NumberToString16(unsigned value) {
  return Widen(NumberToString(value));
}
std::u16string NumberToString16(long value) {
  return Widen(NumberToString(value));
}
std::u16string NumberToString16(unsigned long value) {
  return Widen(NumberToString(value));
}
std::u16string NumberToString16(long long value) {
  return Widen(NumberToString(value));
}
std::u16string NumberToString16(unsigned long long value) {
  return Widen(NumberToString(value));
}
std::u16string NumberToString16(double value) {
  return Widen(NumberToString(value));
}

bool StringToInt(std::string_view input, int* output) {
  return StringToIntImpl<int, 10>(input, output);
}
bool StringToInt(std::u16string_view input, int* output) {
  return StringToIntImpl<int, 10>(input, output);
}
bool StringToUint(std::string_view input, unsigned* output) {
  return StringToIntImpl<unsigned, 10>(input, output);
}
bool StringToInt64(std::string_view input, int64_t* output) {
  return StringToIntImpl<int64_t, 10>(input, output);
}
bool StringToUint64(std::string_view input, uint64_t* output) {
  return StringToIntImpl<uint64_t, 10>(input, output);
}
bool StringToSizeT(std::string_view input, size_t* output) {
  return StringToIntImpl<size_t, 10>(input, output);
}

bool StringToDouble(std::string_view input, double* output) {
  return StringToDoubleImpl(input, output);
}

bool StringToDouble(std::u16string_view input, double* output) {
  const std::string ascii = AsciiPrefix(input);
  const bool perfect = StringToDoubleImpl(ascii, output);
  return perfect && ascii.size() == input.size();
}

std::string HexEncode(span<const uint8_t> bytes) {
  static constexpr char kHexChars[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    result.push_back(kHexChars[b >> 4]);
    result.push_back(kHexChars[b & 0xf]);
  }
  return result;
}

std::string HexEncode(std::string_view bytes) {
  return HexEncode(as_byte_span(bytes));
}

bool HexStringToInt(std::string_view input, int* output) {
  return StringToIntImpl<int, 16>(input, output);
}

bool HexStringToBytes(std::string_view input, std::vector<uint8_t>* output) {
  if (input.empty() || input.size() % 2 != 0)
    return false;
  for (size_t i = 0; i < input.size(); i += 2) {
    const int high = DigitValue<16>(input[i]);
    const int low = DigitValue<16>(input[i + 1]);
    if (high < 0 || low < 0)
      return false;
    output->push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return true;
}

}  // namespace base
