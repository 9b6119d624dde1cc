#ifndef BASE_JSON_TEST_JSON_REFERENCE_READER_H_
#define BASE_JSON_TEST_JSON_REFERENCE_READER_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/json/json_reader.h"
#include "base/values.h"

namespace base::test {

// A second, independent reader of the same contract as JSONReader::Read()
// (strict RFC 8259, duplicate keys refused, no NUL or byte order mark, the
// same depth rule and the same choice of int or double), over a different
// JSON library that reads a character at a time. Slow; it exists so that
// tests and fuzz targets can require both readers to give the same verdict
// and the same value on the same bytes.
std::optional<Value> ReadJSONForReference(std::string_view json,
                                          size_t max_depth = kAbsoluteMaxDepth);

// Whether two values are the same JSON value with the same types: an int
// never matches a double, and doubles match only with the same sign.
bool IdenticalJSONValues(const Value& a, const Value& b);

}  // namespace base::test

#endif  // BASE_JSON_TEST_JSON_REFERENCE_READER_H_
