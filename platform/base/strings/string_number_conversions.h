#ifndef BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_
#define BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/span.h"

namespace base {

// Numbers to strings. These never depend on the locale.

std::string NumberToString(int value);
std::string NumberToString(unsigned value);
std::string NumberToString(long value);
std::string NumberToString(unsigned long value);
std::string NumberToString(long long value);
std::string NumberToString(unsigned long long value);
// The shortest text that reads back as the same double, laid out the way
// ECMAScript's Number.prototype.toString() does: "0.1", "100", "1e+21",
// "1.5e-7", "NaN", "Infinity", "-Infinity". Negative zero gives "0".
std::string NumberToString(double value);

std::u16string NumberToString16(int value);
std::u16string NumberToString16(unsigned value);
std::u16string NumberToString16(long value);
std::u16string NumberToString16(unsigned long value);
std::u16string NumberToString16(long long value);
std::u16string NumberToString16(unsigned long long value);
std::u16string NumberToString16(double value);

// Strings to numbers. These return true only for a perfect conversion of the
// whole input: an optional '+' or '-' and then decimal digits, nothing else
// (leading zeros are fine). They write `*output` in every case, with the
// best guess at what was meant:
//  - overflow or underflow: false, with the type's max or min;
//  - a number followed by anything else (whitespace too): false, with the
//    number;
//  - leading whitespace: false, with the number after the whitespace;
//  - no digit where the number starts ("", "-", "+", "x1"): false, with 0;
//  - a '-' for an unsigned type: false, with 0.
bool StringToInt(std::string_view input, int* output);
bool StringToInt(std::u16string_view input, int* output);
bool StringToUint(std::string_view input, unsigned* output);
bool StringToInt64(std::string_view input, int64_t* output);
bool StringToUint64(std::string_view input, uint64_t* output);
bool StringToSizeT(std::string_view input, size_t* output);

// Reads a decimal floating point number: an optional sign, digits with an
// optional '.' (".5" and "5." are fine), an optional exponent ("1e10",
// "1E-3"). No hexadecimal, "inf" or "nan", no whitespace before or after.
// Always writes `*output`:
//  - a value too large for a double: false, with +/-HUGE_VAL (infinity);
//  - a value too small for a double is not an error: it reads as zero;
//  - a number followed by anything else: false, with the number;
//  - leading whitespace: false, with the number after the whitespace;
//  - no number at all: false, with 0.
bool StringToDouble(std::string_view input, double* output);
bool StringToDouble(std::u16string_view input, double* output);

// Hexadecimal.

// Two upper-case hex digits per byte: {0x01, 0xab} gives "01AB".
std::string HexEncode(span<const uint8_t> bytes);
std::string HexEncode(std::string_view bytes);

// Reads an int written in hex digits of either case, after an optional sign
// and an optional "0x" or "0X". The whole-string, overflow and `*output`
// rules are those of StringToInt() ("80000000" overflows).
bool HexStringToInt(std::string_view input, int* output);

// Appends the bytes that the pairs of hex digits (either case) in `input`
// stand for to `*output`. Returns false for empty input, an odd length or
// any character that is not a hex digit ("0x" and signs included); the bytes
// before the bad pair have been appended by then.
bool HexStringToBytes(std::string_view input, std::vector<uint8_t>* output);

}  // namespace base

#endif  // BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_
