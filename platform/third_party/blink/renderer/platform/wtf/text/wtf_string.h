#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_WTF_TEXT_WTF_STRING_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_WTF_TEXT_WTF_STRING_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace WTF {

inline constexpr size_t kNotFound = std::numeric_limits<size_t>::max();

// The engine's string hash over UTF-16 code units (SuperFastHash with the
// engine's final avalanche). Full32 gives all 32 bits; the 24-bit form is
// what strings cache, never 0.
class StringHasher {
 public:
  static uint32_t HashFull32(const char16_t* chars, size_t length);
  static uint32_t Hash24(const char16_t* chars, size_t length);
};

// An immutable UTF-16 string shared by reference. A null string (no
// characters at all) differs from an empty one, though both have length 0.
class String {
 public:
  String() = default;
  String(const char16_t* chars, size_t length);
  // A null-terminated UTF-16 text; a null pointer gives the null string.
  String(const char16_t* chars);  // NOLINT(runtime/explicit)
  // Latin-1 text (each byte one code unit); a null pointer gives null.
  String(const char* latin1);         // NOLINT(runtime/explicit)
  String(std::u16string chars);       // NOLINT(runtime/explicit)
  String(std::u16string_view chars);  // NOLINT(runtime/explicit)

  static String FromUTF8(std::string_view utf8);

  bool IsNull() const { return !impl_; }
  bool empty() const { return length() == 0; }
  size_t length() const { return impl_ ? impl_->chars.size() : 0; }
  char16_t operator[](size_t index) const;

  // The characters; empty for the null string.
  std::u16string_view View() const;
  const char16_t* Characters16() const;

  // [start, start + length) clamped to the string; the null string stays
  // null, anything else gives a non-null string.
  String Substring(size_t start, size_t length = kNotFound) const;

  size_t find(char16_t c, size_t start = 0) const;
  size_t Find(std::u16string_view text, size_t start = 0) const;
  bool StartsWith(std::u16string_view prefix) const;
  bool EndsWith(std::u16string_view suffix) const;
  bool Contains(char16_t c) const { return find(c) != kNotFound; }

  // The cached 24-bit hash of the characters, never 0. The null string
  // has none and reports 0.
  unsigned Hash() const;

  std::string Utf8() const;
  std::string Ascii() const;

  friend bool operator==(const String& a, const String& b) {
    return a.View() == b.View();
  }
  friend bool operator==(const String& a, const char* b);

 private:
  struct Impl {
    std::u16string chars;
    mutable unsigned hash = 0;
  };
  std::shared_ptr<const Impl> impl_;
};

inline constexpr char16_t kObjectReplacementCharacter = 0xFFFC;

}  // namespace WTF

using WTF::kNotFound;
using WTF::String;

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_WTF_TEXT_WTF_STRING_H_
