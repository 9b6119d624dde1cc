#include "base/strings/utf_string_conversions.h"

#include <cstdint>

namespace base {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// Reads one code point from `src` at `*pos` and moves `*pos` past it. A bad
// sequence yields U+FFFD and returns false; it consumes the longest prefix
// that could have started a valid sequence (at least one byte), so one
// broken character becomes one U+FFFD.
bool ReadUTF8(const char* src, size_t len, size_t* pos, char32_t* out) {
  const uint8_t lead = static_cast<uint8_t>(src[*pos]);
  ++*pos;
  if (lead < 0x80) {
    *out = lead;
    return true;
  }

  size_t trail_count;
  char32_t c;
  // The valid range of the first trailing byte narrows for some leads to
  // rule out overlong forms, surrogates and values past U+10FFFF.
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail_count = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail_count = 2;
    c = lead & 0x0F;
    if (lead == 0xE0)
      low = 0xA0;
    else if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail_count = 3;
    c = lead & 0x07;
    if (lead == 0xF0)
      low = 0x90;
    else if (lead == 0xF4)
      high = 0x8F;
  } else {
    *out = kReplacement;
    return false;
  }

  for (size_t i = 0; i < trail_count; ++i) {
    if (*pos >= len) {
      *out = kReplacement;
      return false;
    }
    const uint8_t trail = static_cast<uint8_t>(src[*pos]);
    if (trail < low || trail > high) {
      *out = kReplacement;
      return false;
    }
    low = 0x80;
    high = 0xBF;
    c = (c << 6) | (trail & 0x3F);
    ++*pos;
  }
  *out = c;
  return true;
}

// Reads one code point from UTF-16 text; an unpaired surrogate becomes
// U+FFFD.
template <typename Char>
bool ReadUTF16(const Char* src, size_t len, size_t* pos, char32_t* out) {
  const char32_t unit = static_cast<uint16_t>(src[*pos]);
  ++*pos;
  if (!IsSurrogate(unit)) {
    *out = unit;
    return true;
  }
  if (unit <= 0xDBFF && *pos < len) {
    const char32_t low = static_cast<uint16_t>(src[*pos]);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++*pos;
      *out = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      return true;
    }
  }
  *out = kReplacement;
  return false;
}

// Reads one code point from UTF-32 text; surrogates and values past
// U+10FFFF become U+FFFD.
template <typename Char>
bool ReadUTF32(const Char* src, size_t len, size_t* pos, char32_t* out) {
  const char32_t c = static_cast<char32_t>(src[*pos]);
  ++*pos;
  if (c > 0x10FFFF || IsSurrogate(c)) {
    *out = kReplacement;
    return false;
  }
  *out = c;
  return true;
}

void AppendUTF8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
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

template <typename String>
void AppendUTF16(char32_t c, String* out) {
  using Char = typename String::value_type;
  if (c < 0x10000) {
    out->push_back(static_cast<Char>(c));
  } else {
    c -= 0x10000;
    out->push_back(static_cast<Char>(0xD800 + (c >> 10)));
    out->push_back(static_cast<Char>(0xDC00 + (c & 0x3FF)));
  }
}

template <typename String>
void AppendUTF32(char32_t c, String* out) {
  out->push_back(static_cast<typename String::value_type>(c));
}

// Runs `read` over the whole input and `append` for each code point.
template <typename Char, typename Output, typename Read, typename Append>
bool Convert(const Char* src,
             size_t len,
             Output* output,
             Read read,
             Append append) {
  output->clear();
  output->reserve(len);
  bool valid = true;
  size_t pos = 0;
  while (pos < len) {
    char32_t c;
    if (!read(src, len, &pos, &c))
      valid = false;
    append(c, output);
  }
  return valid;
}

constexpr bool kWideIsUTF16 = sizeof(wchar_t) == 2;
static_assert(sizeof(wchar_t) == 2 || sizeof(wchar_t) == 4);

}  // namespace

bool UTF8ToWide(const char* src, size_t src_len, std::wstring* output) {
  if constexpr (kWideIsUTF16) {
    return Convert(src, src_len, output, ReadUTF8, AppendUTF16<std::wstring>);
  } else {
    return Convert(src, src_len, output, ReadUTF8, AppendUTF32<std::wstring>);
  }
}

std::wstring UTF8ToWide(std::string_view utf8) {
  std::wstring result;
  UTF8ToWide(utf8.data(), utf8.size(), &result);
  return result;
}

bool WideToUTF8(const wchar_t* src, size_t src_len, std::string* output) {
  if constexpr (kWideIsUTF16) {
    return Convert(src, src_len, output, ReadUTF16<wchar_t>, AppendUTF8);
  } else {
    return Convert(src, src_len, output, ReadUTF32<wchar_t>, AppendUTF8);
  }
}

std::string WideToUTF8(std::wstring_view wide) {
  std::string result;
  WideToUTF8(wide.data(), wide.size(), &result);
  return result;
}

bool UTF8ToUTF16(const char* src, size_t src_len, std::u16string* output) {
  return Convert(src, src_len, output, ReadUTF8, AppendUTF16<std::u16string>);
}

std::u16string UTF8ToUTF16(std::string_view utf8) {
  std::u16string result;
  UTF8ToUTF16(utf8.data(), utf8.size(), &result);
  return result;
}

bool UTF16ToUTF8(const char16_t* src, size_t src_len, std::string* output) {
  return Convert(src, src_len, output, ReadUTF16<char16_t>, AppendUTF8);
}

std::string UTF16ToUTF8(std::u16string_view utf16) {
  std::string result;
  UTF16ToUTF8(utf16.data(), utf16.size(), &result);
  return result;
}

}  // namespace base
