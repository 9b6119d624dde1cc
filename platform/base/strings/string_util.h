#ifndef BASE_STRINGS_STRING_UTIL_H_
#define BASE_STRINGS_STRING_UTIL_H_

#include <algorithm>
#include <string>
#include <string_view>

namespace base {

constexpr bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// '0'-'9', 'a'-'f' and 'A'-'F'.
constexpr bool IsHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a hex digit; `c` must be one (IsHexDigit).
constexpr int HexDigitToInt(char c) {
  if (IsAsciiDigit(c))
    return c - '0';
  return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}

// 'A'-'Z' lowered; every other byte as it is.
constexpr char ToLowerASCII(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ToLowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = ToLowerASCII(c);
  return out;
}

// Whether `a` and `b` are equal once ASCII letters are lowered.
inline bool EqualsCaseInsensitiveASCII(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return ToLowerASCII(x) == ToLowerASCII(y);
  });
}

}  // namespace base

#endif  // BASE_STRINGS_STRING_UTIL_H_
