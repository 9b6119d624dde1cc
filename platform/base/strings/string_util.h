#ifndef BASE_STRINGS_STRING_UTIL_H_
#define BASE_STRINGS_STRING_UTIL_H_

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

}  // namespace base

#endif  // BASE_STRINGS_STRING_UTIL_H_
