#ifndef JINJA_UNICODE_H_
#define JINJA_UNICODE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text helpers for the engine. Template strings are sequences of code points
// held as UTF-8. A byte that does not start a valid UTF-8 character decodes
// to one of the code points U+DC80..U+DCFF and encodes back to the same byte,
// so no operation loses or invents bytes.
namespace jinja::unicode {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Decodes the character at `*pos` and moves `*pos` past it.
uint32_t DecodeNext(std::string_view text, size_t* pos);
void Append(std::string* out, uint32_t code_point);
std::vector<uint32_t> Decode(std::string_view text);
std::string Encode(const std::vector<uint32_t>& code_points,
                   size_t begin = 0,
                   size_t end = SIZE_MAX);
size_t Length(std::string_view text);

// Character classes as the host language's string methods see them, for
// every code point (case and letter data from unicode_case_tables.inc).
// IsDigit and IsDecimal cover ASCII digits only.
bool IsSpace(uint32_t c);
bool IsUpper(uint32_t c);
bool IsLower(uint32_t c);
// Title case letters such as U+01C5, neither upper nor lower case.
bool IsTitle(uint32_t c);
// Upper, lower or title case.
bool IsCased(uint32_t c);
bool IsDigit(uint32_t c);
bool IsDecimal(uint32_t c);
bool IsAlpha(uint32_t c);
bool IsWordChar(uint32_t c);

// Full case mapping of one character, appended to `out` (a few characters
// map to two or three). AppendLower gives the non-final sigma.
void AppendUpper(std::string* out, uint32_t c);
void AppendLower(std::string* out, uint32_t c);
void AppendTitle(std::string* out, uint32_t c);

std::string Upper(std::string_view text);
std::string Lower(std::string_view text);
std::string SwapCase(std::string_view text);
// Lower() and the lower-case parts below use the final sigma where a capital
// sigma ends a word.
// First character title case, the rest lower case.
std::string Capitalize(std::string_view text);
// Each character after a cased one lower case, every other one title case.
std::string Title(std::string_view text);

// The host language's repr of a string: quoted, with escapes.
std::string Repr(std::string_view text);
// The host language's shortest round-trip text of a float ("1.0", "1e-05").
std::string FormatFloat(double value);

}  // namespace jinja::unicode

#endif  // JINJA_UNICODE_H_
