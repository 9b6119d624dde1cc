#include "base/strings/escape.h"

#include <cstddef>

#include "base/strings/string_util.h"

namespace base {

namespace {

constexpr char kHexChars[] = "0123456789ABCDEF";

bool IsQueryParamSafe(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  switch (c) {
    case '!':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '-':
    case '.':
    case '_':
    case '~':
      return true;
    default:
      return false;
  }
}

// Reads the escape "%XX" at `pos` in `text` into `*byte`.
bool ReadEscape(std::string_view text, size_t pos, unsigned char* byte) {
  if (pos + 3 > text.size() || text[pos] != '%')
    return false;
  if (!IsHexDigit(text[pos + 1]) || !IsHexDigit(text[pos + 2]))
    return false;
  *byte = static_cast<unsigned char>(HexDigitToInt(text[pos + 1]) << 4 |
                                     HexDigitToInt(text[pos + 2]));
  return true;
}

// Whether the ASCII character `c` may be unescaped under `rules`.
bool ShouldUnescapeAscii(unsigned char c, UnescapeRule::Type rules) {
  if (c < 0x20 || c == 0x7f)
    return false;
  switch (c) {
    case ' ':
      return (rules & UnescapeRule::SPACES) != 0;
    case '#':
    case '%':
    case '&':
    case '+':
    case '?':
      return (rules & UnescapeRule::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS) !=
             0;
    case '/':
    case '\\':
      return (rules & UnescapeRule::PATH_SEPARATORS) != 0;
    default:
      return true;
  }
}

bool IsBlockedCodePoint(uint32_t code_point) {
  switch (code_point) {
    // Change the direction text is laid out in.
    case 0x061C:  // Arabic letter mark.
    case 0x200E:  // Left-to-right mark.
    case 0x200F:  // Right-to-left mark.
    case 0x202A:  // Left-to-right embedding.
    case 0x202B:  // Right-to-left embedding.
    case 0x202C:  // Pop directional formatting.
    case 0x202D:  // Left-to-right override.
    case 0x202E:  // Right-to-left override.
    case 0x2066:  // Left-to-right isolate.
    case 0x2067:  // Right-to-left isolate.
    case 0x2068:  // First strong isolate.
    case 0x2069:  // Pop directional isolate.
    // Fillers that show as blank space.
    case 0x115F:  // Hangul choseong filler.
    case 0x1160:  // Hangul jungseong filler.
    case 0x3164:  // Hangul filler.
    case 0xFFA0:  // Halfwidth hangul filler.
    // Locks, which could pass for the secure connection indicator.
    case 0x1F50F:  // Lock with ink pen.
    case 0x1F510:  // Closed lock with key.
    case 0x1F512:  // Lock.
    case 0x1F513:  // Open lock.
      return true;
    default:
      return false;
  }
}

// Reads the UTF-8 sequence whose lead byte `lead` is escaped at `pos`, all
// of whose bytes must be escaped too. Returns the number of bytes and sets
// `*code_point`, or returns 0 when there is no complete, valid sequence.
size_t ReadEscapedUtf8(std::string_view text,
                       size_t pos,
                       unsigned char lead,
                       uint32_t* code_point) {
  size_t length;
  uint32_t value;
  // The range the second byte must fall in; it rules out overlong forms,
  // surrogates and code points past U+10FFFF.
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0)
      second_min = 0xA0;
    else if (lead == 0xED)
      second_max = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0)
      second_min = 0x90;
    else if (lead == 0xF4)
      second_max = 0x8F;
  } else {
    return 0;
  }

  for (size_t i = 1; i < length; ++i) {
    unsigned char byte;
    if (!ReadEscape(text, pos + 3 * i, &byte))
      return 0;
    const unsigned char min = i == 1 ? second_min : 0x80;
    const unsigned char max = i == 1 ? second_max : 0xBF;
    if (byte < min || byte > max)
      return 0;
    value = value << 6 | (byte & 0x3F);
  }
  *code_point = value;
  return length;
}

}  // namespace

std::string EscapeQueryParamValue(std::string_view text, bool use_plus) {
  std::string result;
  result.reserve(text.size());
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (IsQueryParamSafe(c)) {
      result.push_back(ch);
    } else if (c == ' ' && use_plus) {
      result.push_back('+');
    } else {
      result.push_back('%');
      result.push_back(kHexChars[c >> 4]);
      result.push_back(kHexChars[c & 0xf]);
    }
  }
  return result;
}

std::string UnescapeURLComponent(std::string_view escaped_text,
                                 UnescapeRule::Type rules) {
  if (rules == UnescapeRule::NONE)
    return std::string(escaped_text);

  std::string result;
  result.reserve(escaped_text.size());
  size_t pos = 0;
  while (pos < escaped_text.size()) {
    const char ch = escaped_text[pos];
    unsigned char byte;
    if (!ReadEscape(escaped_text, pos, &byte)) {
      if (ch == '+' && (rules & UnescapeRule::REPLACE_PLUS_WITH_SPACE))
        result.push_back(' ');
      else
        result.push_back(ch);
      ++pos;
      continue;
    }

    if (byte < 0x80) {
      if (ShouldUnescapeAscii(byte, rules))
        result.push_back(static_cast<char>(byte));
      else
        result.append(escaped_text, pos, 3);
      pos += 3;
      continue;
    }

    uint32_t code_point = 0;
    const size_t length = ReadEscapedUtf8(escaped_text, pos, byte, &code_point);
    if (length == 0) {
      // Not the start of a valid sequence: this byte stays escaped, and the
      // next escape is looked at on its own.
      result.append(escaped_text, pos, 3);
      pos += 3;
      continue;
    }
    if (IsBlockedCodePoint(code_point)) {
      result.append(escaped_text, pos, 3 * length);
    } else {
      for (size_t i = 0; i < length; ++i) {
        unsigned char b = 0;
        ReadEscape(escaped_text, pos + 3 * i, &b);
        result.push_back(static_cast<char>(b));
      }
    }
    pos += 3 * length;
  }
  return result;
}

}  // namespace base
