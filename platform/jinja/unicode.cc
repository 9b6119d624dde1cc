/*
 * Handles UTF-8 text as code points: validation, decoding, character classes, case conversion and
 * quoting, plus the printing of floats. DecodeNext and Append form the base: a byte that does not
 * decode becomes a code point of its own, and Append turns it back into the same byte, so
 * malformed text survives a round trip. Case mappings and flags come from included tables through
 * binary searches, which need those tables sorted. Lower-casing works on the fully decoded text
 * because sigma depends on its neighbours, while Upper can go one character at a time.
 */
#include "jinja/unicode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <span>

namespace jinja::unicode {

namespace {

// An undecodable byte b is held as 0xDC00 + b, in 0xDC80..0xDCFF. Valid UTF-8 cannot encode
// surrogates, so the two do not collide.
constexpr uint32_t kEscapedByteBase = 0xDC00;

bool InRange(uint32_t c, uint32_t lo, uint32_t hi) {
  return c >= lo && c <= hi;
}

// Covers count code points, stride apart, that share one delta. With first 0x100, count 3, stride
// 2 and delta 1, it maps 0x100, 0x102 and 0x104 and leaves 0x101 alone.
struct CaseRange {
  uint32_t first;
  uint16_t count;
  uint8_t stride;
  int32_t delta;
};

// Mapping to several code points; unused slots are 0 and get skipped.
struct MultiCase {
  uint32_t code_point;
  uint32_t mapped[3];
};

#include "jinja/unicode_case_tables.inc"

// Bits of the low byte of a kFlagRuns entry.
constexpr uint32_t kFlagUpper = 1;
constexpr uint32_t kFlagLower = 2;
constexpr uint32_t kFlagTitle = 4;
constexpr uint32_t kFlagIgnorable = 8;
constexpr uint32_t kFlagAlpha = 16;
constexpr uint32_t kMaxCodePoint = 0x10FFFF;
constexpr uint32_t kCapitalSigma = 0x3A3;

// A full case mapping: one to three code points.
struct Mapped {
  // Only the first `size` entries are set.
  uint32_t code_points[3];
  int size = 0;
};

// Returns false when the tables hold no mapping for c, which callers read as "maps to itself" or
// as a cue to try another table. *out is then left unchanged.
bool FindMapping(std::span<const CaseRange> ranges,
                 std::span<const MultiCase> multi,
                 uint32_t c,
                 Mapped* out) {
  if (c > kMaxCodePoint)
    return false;
  // The multi table is searched first, so its entry wins over a range containing the same code
  // point.
  auto found = std::lower_bound(
      multi.begin(), multi.end(), c,
      [](const MultiCase& s, uint32_t v) { return s.code_point < v; });
  if (found != multi.end() && found->code_point == c) {
    out->size = 0;
    for (uint32_t m : found->mapped) {
      if (m != 0)
        out->code_points[out->size++] = m;
    }
    return true;
  }
  // Finds the first range starting after c; the one before it is then the sole candidate, provided
  // ranges are sorted and do not overlap.
  auto range = std::upper_bound(
      ranges.begin(), ranges.end(), c,
      [](uint32_t v, const CaseRange& r) { return v < r.first; });
  if (range == ranges.begin())
    return false;
  --range;
  uint32_t offset = c - range->first;
  // In the range 0x100, count 3, stride 2, 0x103 fails on the stride and 0x106 on the count, as 6
  // / 2 = 3.
  if (offset % range->stride != 0 || offset / range->stride >= range->count)
    return false;
  // Signed 64-bit arithmetic, since delta may be negative.
  out->code_points[0] =
      static_cast<uint32_t>(static_cast<int64_t>(c) + range->delta);
  out->size = 1;
  return true;
}

Mapped Identity(uint32_t c) {
  Mapped m;
  m.code_points[0] = c;
  m.size = 1;
  return m;
}

Mapped UpperFull(uint32_t c) {
  Mapped m;
  if (FindMapping(kUpperRanges, kUpperMulti, c, &m))
    return m;
  return Identity(c);
}

Mapped LowerFull(uint32_t c) {
  Mapped m;
  if (FindMapping(kLowerRanges, kLowerMulti, c, &m))
    return m;
  return Identity(c);
}

// Falls back to the upper-case mapping, so the title tables need only the characters whose title
// form differs from it.
Mapped TitleFull(uint32_t c) {
  Mapped m;
  if (FindMapping(kTitleRanges, kTitleMulti, c, &m))
    return m;
  return UpperFull(c);
}

bool HasMapping(std::span<const CaseRange> ranges,
                std::span<const MultiCase> multi,
                uint32_t c) {
  Mapped m;
  return FindMapping(ranges, multi, c, &m);
}

uint32_t Flags(uint32_t c) {
  if (c > kMaxCodePoint)
    return 0;
  // An entry holds a run's first code point above its flag byte, and the run lasts until the next
  // entry. The 0xFF makes the key sort at or after an entry starting at c itself, so the entry
  // before the result is the run containing c.
  const uint32_t key = (c << 8) | 0xFF;
  auto run = std::upper_bound(std::begin(kFlagRuns), std::end(kFlagRuns), key);
  if (run == std::begin(kFlagRuns))
    return 0;
  return *(run - 1) & 0xFF;
}

bool IsCaseIgnorable(uint32_t c) {
  return (Flags(c) & kFlagIgnorable) != 0;
}

void AppendMapped(std::string* out, const Mapped& m) {
  for (int i = 0; i < m.size; ++i)
    Append(out, m.code_points[i]);
}

// Lower case of cps[i] within cps[begin, end), with the final form of sigma
// where a cased character precedes it and none follows (skipping
// case-ignorable characters both ways).
void AppendLowerAt(std::string* out,
                   const std::vector<uint32_t>& cps,
                   size_t begin,
                   size_t end,
                   size_t i) {
  if (cps[i] != kCapitalSigma) {
    AppendMapped(out, LowerFull(cps[i]));
    return;
  }
  // The backward skip stops at begin and the forward one at end; reaching the end counts as no
  // cased character following.
  size_t j = i;
  while (j > begin && IsCaseIgnorable(cps[j - 1]))
    --j;
  bool final_sigma = j > begin && IsCased(cps[j - 1]);
  if (final_sigma) {
    size_t k = i + 1;
    while (k < end && IsCaseIgnorable(cps[k]))
      ++k;
    final_sigma = k == end || !IsCased(cps[k]);
  }
  Append(out, final_sigma ? 0x3C2 : 0x3C3);
}

// Rejects controls, spaces other than 0x20, surrogates and the basic plane's private use area.
// Undecodable bytes fall among the surrogates, so Repr escapes them. Code points outside these
// ranges count as printable, assigned or not.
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

// Writes exactly `digits` hex digits, highest first, with leading zeros.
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
    // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 would exceed 0x10FFFF;
    // those and stray continuation bytes reach the final else.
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
    // Checked before the loop, which reads the continuation bytes without testing the end.
    if (n - i < len)
      return false;
    for (size_t k = 1; k < len; ++k) {
      uint8_t cont = static_cast<uint8_t>(text[i + k]);
      if ((cont & 0xC0) != 0x80)
        return false;
      cp = (cp << 6) | (cont & 0x3F);
    }
    // Rejects overlong forms, such as E0 80 80 decoding to 0, and surrogates. Two-byte forms need
    // no such test because 0xC2 already starts at 0x80.
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || InRange(cp, 0xD800, 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

// Requires *pos < text.size() and moves it forward by at least one byte, so loops over the text
// end. Accepts the same sequences as IsValidUtf8.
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
  // Only the first byte is consumed, so the rest gets a fresh attempt: E2 82 41 yields 0xDCE2,
  // 0xDC82 and 'A'.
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
    // 0x3C3 becomes CF 83: 0xC0 | 15, then 0x80 | 3.
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (InRange(c, kEscapedByteBase + 0x80, kEscapedByteBase + 0xFF)) {
    // Must come before the three-byte branch, which would otherwise encode the surrogate instead
    // of restoring the raw byte.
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
  // Each code point uses at least one byte, so this is enough.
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
  // An end past the vector is clamped, and begin >= end gives an empty string.
  if (end > code_points.size())
    end = code_points.size();
  for (size_t i = begin; i < end; ++i)
    Append(&out, code_points[i]);
  return out;
}

// Equals Decode(text).size() without building the vector; an undecodable byte counts as one.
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

// The flag inverts what the table suggests: a character is upper case if it has a lower-case
// mapping or the flag, but not both. IsLower mirrors this.
bool IsUpper(uint32_t c) {
  return HasMapping(kLowerRanges, kLowerMulti, c) !=
         ((Flags(c) & kFlagUpper) != 0);
}

bool IsLower(uint32_t c) {
  return HasMapping(kUpperRanges, kUpperMulti, c) !=
         ((Flags(c) & kFlagLower) != 0);
}

bool IsTitle(uint32_t c) {
  return (Flags(c) & kFlagTitle) != 0;
}

bool IsCased(uint32_t c) {
  return IsUpper(c) || IsLower(c) || IsTitle(c);
}

bool IsDigit(uint32_t c) {
  return InRange(c, '0', '9');
}

bool IsDecimal(uint32_t c) {
  return InRange(c, '0', '9');
}

bool IsAlpha(uint32_t c) {
  return (Flags(c) & kFlagAlpha) != 0;
}

// Letters come from the flag table, but digits are ASCII only.
bool IsWordChar(uint32_t c) {
  return IsAlpha(c) || IsDigit(c) || c == '_';
}

void AppendUpper(std::string* out, uint32_t c) {
  AppendMapped(out, UpperFull(c));
}

// Looks at one character alone, so it cannot pick the final sigma; Lower uses AppendLowerAt for
// that.
void AppendLower(std::string* out, uint32_t c) {
  AppendMapped(out, LowerFull(c));
}

void AppendTitle(std::string* out, uint32_t c) {
  AppendMapped(out, TitleFull(c));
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
  for (size_t i = 0; i < cps.size(); ++i)
    AppendLowerAt(&out, cps, 0, cps.size(), i);
  return out;
}

std::string SwapCase(std::string_view text) {
  std::vector<uint32_t> cps = Decode(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    uint32_t c = cps[i];
    // Title-case characters that are neither upper nor lower are copied unchanged.
    if (IsUpper(c))
      AppendLowerAt(&out, cps, 0, cps.size(), i);
    else if (IsLower(c))
      AppendUpper(&out, c);
    else
      Append(&out, c);
  }
  return out;
}

std::string Capitalize(std::string_view text) {
  std::vector<uint32_t> cps = Decode(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    // The first character takes its title form, which can differ from its upper-case form.
    if (i == 0)
      AppendTitle(&out, cps[i]);
    else
      AppendLowerAt(&out, cps, 0, cps.size(), i);
  }
  return out;
}

std::string Title(std::string_view text) {
  std::vector<uint32_t> cps = Decode(text);
  std::string out;
  out.reserve(text.size());
  bool previous_cased = false;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (previous_cased)
      AppendLowerAt(&out, cps, 0, cps.size(), i);
    else
      AppendTitle(&out, cps[i]);
    // Judged on the original character, and an uncased one starts a new word: "it's" becomes
    // "It'S".
    previous_cased = IsCased(cps[i]);
  }
  return out;
}

std::string Repr(std::string_view text) {
  bool has_single = text.find('\'') != std::string_view::npos;
  bool has_double = text.find('"') != std::string_view::npos;
  // Double quotes are used only when the text has single quotes and no double ones; with both,
  // single quotes are used and escaped inside.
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

// Takes the shortest digits that read back as the same double, then lays them out in fixed or
// exponent form.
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
  // The sign is read from the text, so negative zero prints as "-0.0".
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
  // Fixed notation covers exponents -4 to 15; 1e16 prints as "1e+16".
  if (exponent >= -4 && exponent < 16) {
    if (exponent >= 0) {
      size_t int_len = static_cast<size_t>(exponent) + 1;
      // 1.2345e+07 has int_len 8, so three zeros and ".0" follow the digits: 12345000.0.
      if (digits.size() <= int_len) {
        out.append(digits);
        out.append(int_len - digits.size(), '0');
        out.append(".0");
      } else {
        // 1.2345e+03 splits after four digits into 1234.5.
        out.append(digits, 0, int_len);
        out.push_back('.');
        out.append(digits, int_len, std::string::npos);
      }
    } else {
      out.append("0.");
      // 1.2e-04 gets three zeros after the point: 0.00012.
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
  // The exponent has at least two digits, as in 1e-05.
  if (magnitude < 10)
    out.push_back('0');
  out.append(std::to_string(magnitude));
  return out;
}

}  // namespace jinja::unicode
