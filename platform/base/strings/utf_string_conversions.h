#ifndef BASE_STRINGS_UTF_STRING_CONVERSIONS_H_
#define BASE_STRINGS_UTF_STRING_CONVERSIONS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Conversions between UTF-8, UTF-16 and wide strings. A wide string is
// UTF-16 on Windows and UTF-32 elsewhere.
//
// Invalid input (bad or overlong UTF-8, unpaired surrogates, code points
// past U+10FFFF) is converted anyway, with U+FFFD in place of each bad
// sequence. The bool forms replace the contents of `output` and return false
// when they had to do that. Embedded NULs are kept.

bool UTF8ToWide(const char* src, size_t src_len, std::wstring* output);
std::wstring UTF8ToWide(std::string_view utf8);

bool WideToUTF8(const wchar_t* src, size_t src_len, std::string* output);
std::string WideToUTF8(std::wstring_view wide);

bool UTF8ToUTF16(const char* src, size_t src_len, std::u16string* output);
std::u16string UTF8ToUTF16(std::string_view utf8);

bool UTF16ToUTF8(const char16_t* src, size_t src_len, std::string* output);
std::string UTF16ToUTF8(std::u16string_view utf16);

}  // namespace base

#endif  // BASE_STRINGS_UTF_STRING_CONVERSIONS_H_
