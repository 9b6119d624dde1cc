#include "jinja/unicode.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace jinja::unicode {

namespace {

constexpr uint32_t kEscapedByteBase = 0xDC00;

bool InRange(uint32_t c, uint32_t lo, uint32_t hi) {
  return c >= lo && c <= hi;
}

// Simple one-to-one mappings; 0 means "no mapping".
uint32_t SimpleUpper(uint32_t c) {
  if (InRange(c, 'a', 'z'))
    return c - 32;
  if (c < 0x80)
    return 0;
  if (c == 0xB5)
    return 0x39C;
  if (InRange(c, 0xE0, 0xFE) && c != 0xF7)
    return c - 32;
  if (c == 0xFF)
    return 0x178;
  if (InRange(c, 0x100, 0x17F)) {
    if (c == 0x131)
      return 'I';
    if (c == 0x17F)
      return 'S';
    if (c == 0x130 || c == 0x138 || c == 0x149)
      return 0;
    bool odd_lower = InRange(c, 0x100, 0x137) || InRange(c, 0x14A, 0x177);
    bool even_lower = InRange(c, 0x139, 0x148) || InRange(c, 0x179, 0x17E);
    if (odd_lower && (c & 1))
      return c - 1;
    if (even_lower && !(c & 1))
      return c - 1;
    return 0;
  }
  if (InRange(c, 0x3B1, 0x3C1) || InRange(c, 0x3C3, 0x3CB))
    return c - 32;
  if (c == 0x3C2)
    return 0x3A3;
  if (c == 0x3AC)
    return 0x386;
  if (InRange(c, 0x3AD, 0x3AF))
    return c - 37;
  if (c == 0x3CC)
    return 0x38C;
  if (InRange(c, 0x3CD, 0x3CE))
    return c - 63;
  if (InRange(c, 0x430, 0x44F))
    return c - 32;
  if (InRange(c, 0x450, 0x45F))
    return c - 80;
  return 0;
}

uint32_t SimpleLower(uint32_t c) {
  if (InRange(c, 'A', 'Z'))
    return c + 32;
  if (c < 0x80)
    return 0;
  if (InRange(c, 0xC0, 0xDE) && c != 0xD7)
    return c + 32;
  if (c == 0x178)
    return 0xFF;
  if (InRange(c, 0x100, 0x17F)) {
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
      return 0;
    bool even_upper = InRange(c, 0x100, 0x137) || InRange(c, 0x14A, 0x177);
    bool odd_upper = InRange(c, 0x139, 0x148) || InRange(c, 0x179, 0x17E);
    if (even_upper && !(c & 1))
      return c + 1;
    if (odd_upper && (c & 1))
      return c + 1;
    return 0;
  }
  if (InRange(c, 0x391, 0x3A1) || InRange(c, 0x3A3, 0x3AB))
    return c + 32;
  if (c == 0x386)
    return 0x3AC;
  if (InRange(c, 0x388, 0x38A))
    return c + 37;
  if (c == 0x38C)
    return 0x3CC;
  if (InRange(c, 0x38E, 0x38F))
    return c + 63;
  if (InRange(c, 0x410, 0x42F))
    return c + 32;
  if (InRange(c, 0x400, 0x40F))
    return c + 80;
  return 0;
}

bool IsPrintable(uint32_t c) {
  if (c < 0x20 || c == 0x7F)
    return false;
  if (InRange(c, 0x80, 0xA0) || c == 0xAD)
    return false;
  if (InRange(c, 0x2000, 0x200F) || InRange(c, 0x2028, 0x202F) ||
      InRange(c, 0x205F, 0x206F) || c == 0x3000 || c == 0xFEFF || c == 0x1680 ||
      InRange(c, 0xD800, 0xDFFF) || InRange(c, 0xE000, 0xF8FF) ||
      InRange(c, 0xFFF9, 0xFFFB) || InRange(c, 0xFFFE, 0xFFFF) ||
      c > 0x10FFFF) {
    return false;
  }
  return true;
}

void AppendHex(std::string* out, uint32_t value, int digits) {
  static const char kHex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out->push_back(kHex[(value >> shift) & 0xF]);
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (n - i < len)
      return false;
    for (size_t k = 1; k < len; ++k) {
      uint8_t cont = static_cast<uint8_t>(text[i + k]);
      if ((cont & 0xC0) != 0x80)
        return false;
      cp = (cp << 6) | (cont & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || InRange(cp, 0xD800, 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

uint32_t DecodeNext(std::string_view text, size_t* pos) {
  size_t i = *pos;
  uint8_t b = static_cast<uint8_t>(text[i]);
  if (b < 0x80) {
    *pos = i + 1;
    return b;
  }
  size_t len = 0;
  uint32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
  }
  bool ok = len != 0 && text.size() - i >= len;
  for (size_t k = 1; ok && k < len; ++k) {
    uint8_t cont = static_cast<uint8_t>(text[i + k]);
    if ((cont & 0xC0) != 0x80)
      ok = false;
    else
      cp = (cp << 6) | (cont & 0x3F);
  }
  if (ok && ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
             cp > 0x10FFFF || InRange(cp, 0xD800, 0xDFFF))) {
    ok = false;
  }
  if (!ok) {
    *pos = i + 1;
    return kEscapedByteBase + b;
  }
  *pos = i + len;
  return cp;
}

void Append(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (InRange(c, kEscapedByteBase + 0x80, kEscapedByteBase + 0xFF)) {
    out->push_back(static_cast<char>(c - kEscapedByteBase));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::vector<uint32_t> Decode(std::string_view text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size())
    out.push_back(DecodeNext(text, &pos));
  return out;
}

std::string Encode(const std::vector<uint32_t>& code_points,
                   size_t begin,
                   size_t end) {
  std::string out;
  if (end > code_points.size())
    end = code_points.size();
  for (size_t i = begin; i < end; ++i)
    Append(&out, code_points[i]);
  return out;
}

size_t Length(std::string_view text) {
  size_t count = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    uint8_t b = static_cast<uint8_t>(text[pos]);
    if (b < 0x80) {
      ++pos;
    } else {
      DecodeNext(text, &pos);
    }
    ++count;
  }
  return count;
}

bool IsSpace(uint32_t c) {
  return InRange(c, 0x09, 0x0D) || InRange(c, 0x1C, 0x20) || c == 0x85 ||
         c == 0xA0 || c == 0x1680 || InRange(c, 0x2000, 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool IsUpper(uint32_t c) {
  return SimpleLower(c) != 0 || c == 0x130;
}

bool IsLower(uint32_t c) {
  return SimpleUpper(c) != 0 || c == 0xDF || c == 0x138 || c == 0x149;
}

bool IsCased(uint32_t c) {
  return IsUpper(c) || IsLower(c);
}

bool IsDigit(uint32_t c) {
  return InRange(c, '0', '9');
}

bool IsDecimal(uint32_t c) {
  return InRange(c, '0', '9');
}

bool IsAlpha(uint32_t c) {
  if (c < 0x80)
    return InRange(c, 'a', 'z') || InRange(c, 'A', 'Z');
  return IsCased(c) || c == 0xAA || c == 0xBA || InRange(c, 0x5D0, 0x5EA) ||
         InRange(c, 0x620, 0x64A) || InRange(c, 0x904, 0x939) ||
         InRange(c, 0x3041, 0x3096) || InRange(c, 0x30A1, 0x30FA) ||
         InRange(c, 0x3400, 0x4DBF) || InRange(c, 0x4E00, 0x9FFF) ||
         InRange(c, 0xAC00, 0xD7A3) || InRange(c, 0xF900, 0xFAFF);
}

bool IsWordChar(uint32_t c) {
  return IsAlpha(c) || IsDigit(c) || c == '_';
}

void AppendUpper(std::string* out, uint32_t c) {
  if (c == 0xDF) {
    out->append("SS");
    return;
  }
  if (c == 0x149) {
    Append(out, 0x2BC);
    out->push_back('N');
    return;
  }
  uint32_t mapped = SimpleUpper(c);
  Append(out, mapped ? mapped : c);
}

void AppendLower(std::string* out, uint32_t c) {
  if (c == 0x130) {
    out->push_back('i');
    Append(out, 0x307);
    return;
  }
  uint32_t mapped = SimpleLower(c);
  Append(out, mapped ? mapped : c);
}

std::string Upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size())
    AppendUpper(&out, DecodeNext(text, &pos));
  return out;
}

std::string Lower(std::string_view text) {
  std::vector<uint32_t> cps = Decode(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    uint32_t c = cps[i];
    if (c == 0x3A3) {
      // Capital sigma ends a word as the final form.
      bool after_letter = i > 0 && IsCased(cps[i - 1]);
      bool before_letter = i + 1 < cps.size() && IsCased(cps[i + 1]);
      Append(&out, after_letter && !before_letter ? 0x3C2 : 0x3C3);
      continue;
    }
    AppendLower(&out, c);
  }
  return out;
}

std::string SwapCase(std::string_view text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    uint32_t c = DecodeNext(text, &pos);
    if (IsUpper(c))
      AppendLower(&out, c);
    else if (IsLower(c))
      AppendUpper(&out, c);
    else
      Append(&out, c);
  }
  return out;
}

std::string Capitalize(std::string_view text) {
  std::string out;
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    uint32_t c = DecodeNext(text, &pos);
    if (first)
      AppendUpper(&out, c);
    else
      AppendLower(&out, c);
    first = false;
  }
  return out;
}

std::string Title(std::string_view text) {
  std::string out;
  size_t pos = 0;
  bool previous_cased = false;
  while (pos < text.size()) {
    uint32_t c = DecodeNext(text, &pos);
    if (IsCased(c)) {
      if (previous_cased)
        AppendLower(&out, c);
      else
        AppendUpper(&out, c);
      previous_cased = true;
    } else {
      Append(&out, c);
      previous_cased = false;
    }
  }
  return out;
}

std::string Repr(std::string_view text) {
  bool has_single = text.find('\'') != std::string_view::npos;
  bool has_double = text.find('"') != std::string_view::npos;
  char quote = has_single && !has_double ? '"' : '\'';
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back(quote);
  size_t pos = 0;
  while (pos < text.size()) {
    uint32_t c = DecodeNext(text, &pos);
    if (c == static_cast<uint32_t>(quote) || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\t') {
      out.append("\\t");
    } else if (c == '\n') {
      out.append("\\n");
    } else if (c == '\r') {
      out.append("\\r");
    } else if (IsPrintable(c)) {
      Append(&out, c);
    } else if (c < 0x100) {
      out.append("\\x");
      AppendHex(&out, c, 2);
    } else if (c < 0x10000) {
      out.append("\\u");
      AppendHex(&out, c, 4);
    } else {
      out.append("\\U");
      AppendHex(&out, c, 8);
    }
  }
  out.push_back(quote);
  return out;
}

std::string FormatFloat(double value) {
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value < 0 ? "-inf" : "inf";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                              std::chars_format::scientific);
  std::string sci(buffer, result.ptr);
  // sci looks like "-1.2345e+07": split into sign, digits and exponent.
  std::string out;
  size_t i = 0;
  if (sci[0] == '-') {
    out.push_back('-');
    i = 1;
  }
  size_t e = sci.find('e');
  std::string digits;
  for (size_t k = i; k < e; ++k) {
    if (sci[k] != '.')
      digits.push_back(sci[k]);
  }
  int exponent = std::atoi(sci.c_str() + e + 1);
  if (exponent >= -4 && exponent < 16) {
    if (exponent >= 0) {
      size_t int_len = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= int_len) {
        out.append(digits);
        out.append(int_len - digits.size(), '0');
        out.append(".0");
      } else {
        out.append(digits, 0, int_len);
        out.push_back('.');
        out.append(digits, int_len, std::string::npos);
      }
    } else {
      out.append("0.");
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out.append(digits);
    }
    return out;
  }
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits, 1, std::string::npos);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10)
    out.push_back('0');
  out.append(std::to_string(magnitude));
  return out;
}

}  // namespace jinja::unicode
