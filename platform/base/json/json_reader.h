#ifndef BASE_JSON_JSON_READER_H_
#define BASE_JSON_JSON_READER_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/values.h"

namespace base {

enum JSONParserOptions {
  // Strict RFC 8259 JSON with no extensions. This is the only mode.
  JSON_PARSE_RFC = 0,
};

// The deepest nesting of objects and arrays that the reader accepts and the
// writer produces. Larger limits passed by callers are lowered to this one.
inline constexpr size_t kAbsoluteMaxDepth = 200;

// Reads one JSON text into a Value.
//
// The grammar is strict RFC 8259: no comments, no trailing commas, no byte
// order mark, no NaN or Infinity, only space, tab, LF and CR as whitespace,
// and nothing but whitespace after the value. The text must be valid UTF-8
// throughout; escaped surrogates must come in proper pairs. An object that
// names the same key twice is rejected as a whole.
//
// Each object or array opened adds one level of depth; having more than
// `max_depth` open at once fails the read. A lone scalar is depth 0.
//
// A number written without fraction or exponent that fits a signed 32-bit
// int becomes an INTEGER; every other number becomes a DOUBLE. A number that
// does not fit a finite double fails the read.
//
// Every failure returns std::nullopt; no input can crash the process.
class JSONReader {
 public:
  JSONReader() = delete;

  static std::optional<Value> Read(std::string_view json,
                                   int options = JSON_PARSE_RFC,
                                   size_t max_depth = kAbsoluteMaxDepth);

  // Like Read(), but the value must also be an object.
  static std::optional<Value::Dict> ReadDict(
      std::string_view json,
      int options = JSON_PARSE_RFC,
      size_t max_depth = kAbsoluteMaxDepth);
};

}  // namespace base

#endif  // BASE_JSON_JSON_READER_H_
