#include "base/json/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// Only the library's error-code interface is used: it is built without
// exceptions, and its usage checks (which assert) stay off in every build.
#ifndef SIMDJSON_EXCEPTIONS
#define SIMDJSON_EXCEPTIONS 0
#endif
#ifndef SIMDJSON_DEVELOPMENT_CHECKS
#define SIMDJSON_DEVELOPMENT_CHECKS 0
#endif
#include <simdjson.h>

#include "base/json/json_number.h"

namespace base {
namespace {

namespace dom = simdjson::dom;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether `token` is an integer literal: an optional minus sign and digits
// with no leading zero, no fraction and no exponent.
bool IsIntegerLiteral(std::string_view token) {
  size_t i = token.starts_with('-') ? 1 : 0;
  if (i == token.size() || (token[i] == '0' && token.size() > i + 1)) {
    return false;
  }
  return std::all_of(token.begin() + i, token.end(), IsDigit);
}

// An integer literal too wide for 64 bits, as found by the scan below.
struct WideInteger {
  size_t number_index;  // Among all numbers of the text, in order.
  std::string_view text;
};

// The parser reads integers into 64 bits and refuses the rest, where this
// reader reads them as doubles. For an input the parser refused over a
// number, this scan finds the integer literals too wide for 64 bits outside
// strings and blanks them in `copy` (a copy of `json`) to a 0 followed by
// spaces, so that the parser can read the rest; the values are put back from
// the returned list, by their place among the numbers. Blanking touches no
// quote or backslash, so the strings stay where they were, and a token that
// is not an integer literal stays as it is and fails the parse again, where
// it must; whatever the scan blanks, the parser still checks everything
// around it.
std::vector<WideInteger> BlankWideIntegers(std::string_view json, char* copy) {
  std::vector<WideInteger> wide;
  size_t number_index = 0;
  size_t i = 0;
  while (i < json.size()) {
    const char c = json[i];
    if (c == '"') {
      // Skip the string, escapes included.
      for (++i; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] == '\\') {
          ++i;
        }
      }
      ++i;
      continue;
    }
    if (c != '-' && !IsDigit(c)) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < json.size() &&
           (IsDigit(json[i]) || json[i] == '-' || json[i] == '+' ||
            json[i] == '.' || json[i] == 'e' || json[i] == 'E')) {
      ++i;
    }
    const std::string_view token = json.substr(start, i - start);
    if (IsIntegerLiteral(token)) {
      const bool negative = token[0] == '-';
      const std::string_view digits = token.substr(negative ? 1 : 0);
      // The parser reads up to 2^64 - 1 (any 19 digits, and 20 up to that)
      // and down to -2^63 (19 digits at most).
      bool fits = digits.size() <= 19;
      if (!fits && digits.size() == 20 && !negative) {
        fits = digits <= "18446744073709551615";
      } else if (negative && digits.size() == 19) {
        fits = digits <= "9223372036854775808";
      }
      if (!fits) {
        wide.push_back({number_index, token});
        copy[start] = '0';
        std::fill(copy + start + 1, copy + i, ' ');
      }
    }
    ++number_index;
  }
  return wide;
}

// Builds a Value from the parser's document.
class ValueBuilder {
 public:
  ValueBuilder(size_t max_depth, const std::vector<WideInteger>* wide)
      : max_depth_(max_depth), wide_(wide) {}

  ValueBuilder(const ValueBuilder&) = delete;
  ValueBuilder& operator=(const ValueBuilder&) = delete;

  std::optional<Value> Build(dom::element root) {
    std::optional<Value> value = Convert(root, 0);
    // Every wide integer found must have been put back.
    if (wide_ && next_wide_ != wide_->size()) {
      return std::nullopt;
    }
    return value;
  }

 private:
  std::optional<Value> Convert(dom::element element, size_t depth) {
    switch (element.type()) {
      case dom::element_type::OBJECT:
        return ConvertObject(element.get_object().value_unsafe(), depth);
      case dom::element_type::ARRAY:
        return ConvertArray(element.get_array().value_unsafe(), depth);
      case dom::element_type::STRING:
        return Value(std::string(element.get_string().value_unsafe()));
      case dom::element_type::INT64: {
        const int64_t value = element.get_int64().value_unsafe();
        return Number(static_cast<double>(value),
                      value >= INT32_MIN && value <= INT32_MAX);
      }
      case dom::element_type::UINT64: {
        const uint64_t value = element.get_uint64().value_unsafe();
        return Number(static_cast<double>(value), value <= INT32_MAX);
      }
      case dom::element_type::DOUBLE:
        return Number(element.get_double().value_unsafe(), false);
      case dom::element_type::BOOL:
        return Value(element.get_bool().value_unsafe());
      case dom::element_type::NULL_VALUE:
        return Value();
    }
    return std::nullopt;
  }

  // A number of the document; `as_int` when it was an integer literal that
  // fits an int. A wide integer blanked to 0 takes its value from its text.
  std::optional<Value> Number(double value, bool as_int) {
    const size_t index = number_index_++;
    if (wide_ && next_wide_ < wide_->size() &&
        (*wide_)[next_wide_].number_index == index) {
      return internal::JSONNumberToValue((*wide_)[next_wide_++].text);
    }
    if (as_int) {
      return Value(static_cast<int>(value));
    }
    return Value(value);
  }

  std::optional<Value> ConvertObject(dom::object object, size_t depth) {
    if (depth >= max_depth_) {
      return std::nullopt;
    }
    Value::Dict dict;
    for (dom::key_value_pair member : object) {
      // An object that names a key twice is refused as a whole. Parsers
      // differ on which of the two values wins, so accepting such input
      // would let a message mean one thing to us and another to whoever else
      // reads it; the messages we read must have an exact set of keys.
      if (dict.contains(member.key)) {
        return std::nullopt;
      }
      std::optional<Value> value = Convert(member.value, depth + 1);
      if (!value) {
        return std::nullopt;
      }
      dict.Set(member.key, std::move(*value));
    }
    return Value(std::move(dict));
  }

  std::optional<Value> ConvertArray(dom::array array, size_t depth) {
    if (depth >= max_depth_) {
      return std::nullopt;
    }
    Value::List list;
    for (dom::element child : array) {
      std::optional<Value> value = Convert(child, depth + 1);
      if (!value) {
        return std::nullopt;
      }
      list.Append(std::move(*value));
    }
    return Value(std::move(list));
  }

  const size_t max_depth_;
  // The wide integers of the text, or null when it has none.
  const std::vector<WideInteger>* const wide_;
  size_t next_wide_ = 0;
  size_t number_index_ = 0;
};

// The parser's own limit on nesting; deeper input fails in the parser
// before it reaches the depth check of ValueBuilder.
constexpr size_t kParserMaxDepth = kAbsoluteMaxDepth + 1;

std::optional<Value> Parse(std::string_view json, size_t max_depth) {
  dom::parser parser;
  if (parser.allocate(json.size(), kParserMaxDepth) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  dom::element root;
  std::vector<WideInteger> wide;
  {
    // The parser reads past the end of its input, so it works on a padded
    // copy. The document keeps its strings in the parser's own buffer, so
    // the copy goes as soon as the document stands, before the values are
    // built: a large message is held three times at most, not four.
    simdjson::padded_string padded(json.data(), json.size());
    if (!padded.data()) {
      return std::nullopt;
    }
    simdjson::error_code error =
        parser.parse(padded.data(), padded.size(), /*realloc_if_needed=*/false)
            .get(root);
    if (error == simdjson::NUMBER_ERROR) {
      // Perhaps an integer too wide for 64 bits, which this reader reads as
      // a double: blank those and parse again.
      wide = BlankWideIntegers(json, padded.data());
      if (wide.empty()) {
        return std::nullopt;
      }
      error = parser
                  .parse(padded.data(), padded.size(),
                         /*realloc_if_needed=*/false)
                  .get(root);
    }
    if (error != simdjson::SUCCESS) {
      return std::nullopt;
    }
  }
  return ValueBuilder(max_depth, wide.empty() ? nullptr : &wide).Build(root);
}

}  // namespace

// static
std::optional<Value> JSONReader::Read(std::string_view json,
                                      int options,
                                      size_t max_depth) {
  if (options != JSON_PARSE_RFC) {
    return std::nullopt;
  }
  if (json.empty()) {
    return std::nullopt;
  }
  // JSON on the wire must not carry a byte order mark.
  if (json.starts_with(kUtf8ByteOrderMark)) {
    return std::nullopt;
  }
  // A raw NUL is never valid JSON (inside a string it is an unescaped control
  // character); refuse it before any parser could take it for the end.
  if (json.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  return Parse(json, std::min(max_depth, kAbsoluteMaxDepth));
}

// static
std::optional<Value::Dict> JSONReader::ReadDict(std::string_view json,
                                                int options,
                                                size_t max_depth) {
  std::optional<Value> value = Read(json, options, max_depth);
  if (!value || !value->is_dict()) {
    return std::nullopt;
  }
  return std::move(*value).TakeDict();
}

}  // namespace base
