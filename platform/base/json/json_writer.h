#ifndef BASE_JSON_JSON_WRITER_H_
#define BASE_JSON_JSON_WRITER_H_

#include <cstddef>
#include <string>

#include "base/json/json_reader.h"
#include "base/values.h"

namespace base {

// Serialises a Value as JSON text.
//
// The default output is compact: no spaces and no line breaks, so that one
// value fits one line. Dictionary members come out in the byte order of their
// keys. Strings are escaped so that the output never holds a raw control
// character, U+2028 or U+2029; bytes that are not valid UTF-8 are written as
// U+FFFD, one per bad sequence, so the output is always valid JSON.
//
// An integer is written in decimal. A double that holds an integer of
// magnitude at most 2^53 is written the same way (5.0 becomes "5", -0.0
// becomes "0"), so it reads back as an int when it fits one. Any other
// double is written in the shortest form that reads back to the same value.
//
// Writing fails, leaving *json empty, when the value holds a NaN, an
// infinity or a byte buffer (Value::Type::BINARY), or nests more than
// `max_depth` objects and arrays (the same rule as JSONReader), or when
// `options` holds an unknown bit.
class JSONWriter {
 public:
  enum Options {
    // Line breaks and indentation, for people to read. Not for the wire.
    OPTIONS_PRETTY_PRINT = 1 << 0,
  };

  JSONWriter() = delete;

  static bool Write(const Value& node,
                    std::string* json,
                    size_t max_depth = kAbsoluteMaxDepth);
  static bool Write(const Value::Dict& node,
                    std::string* json,
                    size_t max_depth = kAbsoluteMaxDepth);
  static bool Write(const Value::List& node,
                    std::string* json,
                    size_t max_depth = kAbsoluteMaxDepth);

  static bool WriteWithOptions(const Value& node,
                               int options,
                               std::string* json,
                               size_t max_depth = kAbsoluteMaxDepth);
  static bool WriteWithOptions(const Value::Dict& node,
                               int options,
                               std::string* json,
                               size_t max_depth = kAbsoluteMaxDepth);
  static bool WriteWithOptions(const Value::List& node,
                               int options,
                               std::string* json,
                               size_t max_depth = kAbsoluteMaxDepth);
};

}  // namespace base

#endif  // BASE_JSON_JSON_WRITER_H_
