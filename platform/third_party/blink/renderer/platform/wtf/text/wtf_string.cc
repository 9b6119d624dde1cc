/*
 * Builds, searches, hashes and converts strings whose characters sit in a shared Impl that only
 * its cached hash changes after construction. A missing Impl is the null string. View turns it
 * into an empty view, so searches, comparisons and conversions treat null and empty alike, while
 * Substring and Hash still tell them apart.
 */
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"

#include <algorithm>
#include <cstring>

#include "base/check.h"
#include "base/strings/utf_string_conversions.h"

namespace WTF {

namespace {

constexpr uint32_t kHashSeed = 0x9E3779B9U;
constexpr uint32_t kFlagCount = 8;

}  // namespace

// Mixes two code units per round, then the odd last one if there is one: length 5 makes two rounds
// and leaves chars[4] for the tail step. Sums wrap modulo 2^32, as unsigned arithmetic does.
uint32_t StringHasher::HashFull32(const char16_t* chars, size_t length) {
  uint32_t hash = kHashSeed;
  size_t pairs = length / 2;
  for (size_t i = 0; i < pairs; ++i) {
    hash += chars[2 * i];
    uint32_t tmp = (static_cast<uint32_t>(chars[2 * i + 1]) << 11) ^ hash;
    hash = (hash << 16) ^ tmp;
    hash += hash >> 11;
  }
  if (length & 1) {
    hash += chars[length - 1];
    hash ^= hash << 11;
    hash += hash >> 17;
  }
  // The final avalanche.
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 2;
  hash += hash >> 15;
  hash ^= hash << 10;
  return hash;
}

uint32_t StringHasher::Hash24(const char16_t* chars, size_t length) {
  // The top bits are the string's flags; a hash of 0 means "not computed".
  uint32_t hash = HashFull32(chars, length) & ((1U << (32 - kFlagCount)) - 1);
  // The substitute lies within the 24-bit mask, so results run from 1 to 0xFFFFFF.
  return hash ? hash : 0x800000U;
}

// Gives a non-null string even for a null pointer with length 0, unlike the pointer-only
// constructors.
String::String(const char16_t* chars, size_t length) {
  DCHECK(chars || length == 0);
  auto impl = std::make_shared<Impl>();
  if (length)
    impl->chars.assign(chars, length);
  impl_ = std::move(impl);
}

String::String(const char16_t* chars) {
  if (!chars)
    return;
  auto impl = std::make_shared<Impl>();
  impl->chars = chars;
  impl_ = std::move(impl);
}

String::String(const char* latin1) {
  if (!latin1)
    return;
  auto impl = std::make_shared<Impl>();
  size_t n = std::strlen(latin1);
  impl->chars.resize(n);
  // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended where char is
  // signed: 0xE9 must become 0x00E9, not 0xFFE9.
  for (size_t i = 0; i < n; ++i)
    impl->chars[i] = static_cast<unsigned char>(latin1[i]);
  impl_ = std::move(impl);
}

String::String(std::u16string chars) {
  auto impl = std::make_shared<Impl>();
  impl->chars = std::move(chars);
  impl_ = std::move(impl);
}

String::String(std::u16string_view chars) : String(std::u16string(chars)) {}

// static
String String::FromUTF8(std::string_view utf8) {
  std::u16string out;
  // Malformed input yields the null string, which callers can tell from valid empty input by
  // IsNull.
  if (!base::UTF8ToUTF16(utf8.data(), utf8.size(), &out))
    return String();
  return String(std::move(out));
}

char16_t String::operator[](size_t index) const {
  // The null string has length 0, so this check fails for any index before impl_ is dereferenced.
  CHECK_LT(index, length());
  return impl_->chars[index];
}

std::u16string_view String::View() const {
  return impl_ ? std::u16string_view(impl_->chars) : std::u16string_view();
}

const char16_t* String::Characters16() const {
  return impl_ ? impl_->chars.data() : nullptr;
}

String String::Substring(size_t start, size_t length) const {
  if (!impl_)
    return String();
  size_t size = impl_->chars.size();
  if (start >= size)
    return String(u"");
  // Clamping against what is left avoids computing start + length, which would overflow for
  // kNotFound. For "grammar" with start 5 and length 100, min(100, 2) leaves "ar".
  length = std::min(length, size - start);
  // The whole string is returned by sharing its Impl, cached hash included, instead of copying.
  if (start == 0 && length == size)
    return *this;
  return String(impl_->chars.data() + start, length);
}

size_t String::find(char16_t c, size_t start) const {
  size_t pos = View().find(c, start);
  return pos == std::u16string_view::npos ? kNotFound : pos;
}

size_t String::Find(std::u16string_view text, size_t start) const {
  size_t pos = View().find(text, start);
  return pos == std::u16string_view::npos ? kNotFound : pos;
}

bool String::StartsWith(std::u16string_view prefix) const {
  return View().substr(0, prefix.size()) == prefix;
}

bool String::EndsWith(std::u16string_view suffix) const {
  std::u16string_view v = View();
  // The size test must come first; otherwise the subtraction below would wrap for a suffix longer
  // than the string.
  return v.size() >= suffix.size() &&
         v.substr(v.size() - suffix.size()) == suffix;
}

unsigned String::Hash() const {
  if (!impl_)
    return 0;
  // Computed on the first call and kept in the Impl, so strings sharing it share the result. Zero
  // can mean "not yet computed" because Hash24 never returns it.
  if (!impl_->hash)
    impl_->hash =
        StringHasher::Hash24(impl_->chars.data(), impl_->chars.size());
  return impl_->hash;
}

std::string String::Utf8() const {
  std::string out;
  // Unpaired surrogates are replaced; the rest converts exactly.
  std::u16string_view v = View();
  std::u16string fixed;
  fixed.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    char16_t c = v[i];
    // A high surrogate directly followed by a low one is copied as a pair, and ++i skips the
    // second half. Any other surrogate falls to the next branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < v.size() && v[i + 1] >= 0xDC00 &&
        v[i + 1] <= 0xDFFF) {
      fixed.push_back(c);
      fixed.push_back(v[++i]);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      fixed.push_back(0xFFFD);
    } else {
      fixed.push_back(c);
    }
  }
  base::UTF16ToUTF8(fixed.data(), fixed.size(), &out);
  return out;
}

std::string String::Ascii() const {
  std::string out;
  for (char16_t c : View())
    out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// The bytes are read as Latin-1, not UTF-8. A null pointer becomes the null string and so equals
// any empty string.
bool operator==(const String& a, const char* b) {
  return a == String(b);
}

}  // namespace WTF
