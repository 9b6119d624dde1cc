/*
 * Checks header names and values character by character, stopping at the first one not allowed.
 */
#include "net/http/http_util.h"

namespace net {

bool HttpUtil::IsToken(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (char c : text) {
    // Bytes from 0x80 up fail either way: a signed char makes them negative, an unsigned one
    // leaves them above 0x7F.
    if (c <= 0x20 || c >= 0x7F) {
      return false;
    }
    switch (c) {
      case '(':
      case ')':
      case '<':
      case '>':
      case '@':
      case ',':
      case ';':
      case ':':
      case '\\':
      case '"':
      case '/':
      case '[':
      case ']':
      case '?':
      case '=':
      case '{':
      case '}':
        return false;
      default:
        break;
    }
  }
  return true;
}

bool HttpUtil::IsValidHeaderName(std::string_view name) {
  return IsToken(name);
}

bool HttpUtil::IsValidHeaderValue(std::string_view value) {
  // An empty value is valid, unlike an empty name.
  for (char c : value) {
    if (c == '\0' || c == '\r' || c == '\n') {
      return false;
    }
  }
  return true;
}

}  // namespace net
