#include "base/json/test/json_reference_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// The library's internal consistency checks go through assert(), which ends
// the process in builds without NDEBUG. None of them can fail on any input,
// but one depends on the C locale's decimal point. Numbers are re-read from
// their text below, so nothing relies on the library's own conversion.
#define JSON_ASSERT(x) static_cast<void>(0)
#include <nlohmann/json.hpp>

#include "base/json/json_number.h"

namespace base::test {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Converts the text of a number token to a Value. The lexer has already
// checked the token against the JSON number grammar.
std::optional<Value> NumberFromText(std::string_view token) {
  // The lexer writes the C locale's decimal point in place of '.'; put the
  // '.' back so that the conversion does not depend on the locale.
  std::string text(token);
  for (char& c : text) {
    if ((c < '0' || c > '9') && c != '-' && c != '+' && c != 'e' && c != 'E') {
      c = '.';
    }
  }
  return internal::JSONNumberToValue(text);
}

// Builds a Value from the events of the library's SAX parser. Returning false
// from any event stops the parse at once.
class ValueBuilder {
 public:
  explicit ValueBuilder(size_t max_depth) : max_depth_(max_depth) {}

  ValueBuilder(const ValueBuilder&) = delete;
  ValueBuilder& operator=(const ValueBuilder&) = delete;

  std::optional<Value> TakeResult() { return std::move(result_); }

  // SAX events.
  bool null() { return AddValue(Value()); }

  bool boolean(bool value) { return AddValue(Value(value)); }

  // Called for a literal with a minus sign, no fraction and no exponent that
  // fits 64 bits.
  bool number_integer(Json::number_integer_t value) {
    if (value >= std::numeric_limits<int>::min() &&
        value <= std::numeric_limits<int>::max()) {
      return AddValue(Value(static_cast<int>(value)));
    }
    return AddValue(Value(static_cast<double>(value)));
  }

  // Called for a literal without sign, fraction or exponent that fits 64
  // bits.
  bool number_unsigned(Json::number_unsigned_t value) {
    if (value <=
        static_cast<Json::number_unsigned_t>(std::numeric_limits<int>::max())) {
      return AddValue(Value(static_cast<int>(value)));
    }
    return AddValue(Value(static_cast<double>(value)));
  }

  // Called for every other number, including integer literals too large for
  // 64 bits; `text` is the token as written.
  bool number_float(Json::number_float_t /*value*/,
                    const Json::string_t& text) {
    std::optional<Value> number = NumberFromText(text);
    if (!number) {
      return false;
    }
    return AddValue(std::move(*number));
  }

  bool string(Json::string_t& value) {
    return AddValue(Value(std::move(value)));
  }

  // JSON text never produces binary values.
  bool binary(Json::binary_t& /*value*/) { return false; }

  bool start_object(size_t /*elements*/) {
    return Open(Value(Value::Type::DICT));
  }

  bool key(Json::string_t& key) {
    Frame& frame = stack_.back();
    // An object that names a key twice is refused as a whole. Parsers differ
    // on which of the two values wins, so accepting such input would let a
    // message mean one thing to us and another to whoever else reads it; the
    // messages we read must have an exact set of keys.
    if (frame.container.GetDict().contains(key)) {
      return false;
    }
    frame.key = std::move(key);
    return true;
  }

  bool end_object() { return Close(); }

  bool start_array(size_t /*elements*/) {
    return Open(Value(Value::Type::LIST));
  }

  bool end_array() { return Close(); }

  bool parse_error(size_t /*position*/,
                   const std::string& /*last_token*/,
                   const nlohmann::detail::exception& /*error*/) {
    return false;
  }

 private:
  struct Frame {
    explicit Frame(Value c) : container(std::move(c)) {}
    Value container;  // A DICT or a LIST.
    std::string key;  // The key of the next member, inside a DICT.
  };

  bool Open(Value container) {
    if (stack_.size() >= max_depth_) {
      return false;
    }
    stack_.emplace_back(std::move(container));
    return true;
  }

  bool Close() {
    if (stack_.empty()) {
      return false;
    }
    Value container = std::move(stack_.back().container);
    stack_.pop_back();
    return AddValue(std::move(container));
  }

  bool AddValue(Value value) {
    if (stack_.empty()) {
      if (result_) {
        return false;
      }
      result_ = std::move(value);
      return true;
    }
    Frame& frame = stack_.back();
    if (Value::List* list = frame.container.GetIfList()) {
      list->Append(std::move(value));
    } else {
      frame.container.GetDict().Set(frame.key, std::move(value));
    }
    return true;
  }

  const size_t max_depth_;
  std::vector<Frame> stack_;
  std::optional<Value> result_;
};

}  // namespace

std::optional<Value> ReadJSONForReference(std::string_view json,
                                          size_t max_depth) {
  if (json.empty()) {
    return std::nullopt;
  }
  // The library skips a leading byte order mark; the contract refuses it.
  if (json.starts_with(kUtf8ByteOrderMark)) {
    return std::nullopt;
  }
  // The library's lexer takes a NUL byte outside a string for the end of the
  // input and would ignore whatever follows it.
  if (json.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }

  ValueBuilder builder(std::min(max_depth, kAbsoluteMaxDepth));
  const char* const begin = json.data();
  const char* const end = json.data() + json.size();
  // The SAX entry point reports every error through parse_error() and never
  // throws. strict=true requires the whole input to be one value.
  if (!Json::sax_parse(begin, end, &builder, Json::input_format_t::json,
                       /*strict=*/true, /*ignore_comments=*/false)) {
    return std::nullopt;
  }
  return builder.TakeResult();
}

bool IdenticalJSONValues(const Value& a, const Value& b) {
  if (a.type() != b.type()) {
    return false;
  }
  switch (a.type()) {
    case Value::Type::DOUBLE:
      return a.GetDouble() == b.GetDouble() &&
             std::signbit(a.GetDouble()) == std::signbit(b.GetDouble());
    case Value::Type::LIST: {
      const Value::List& la = a.GetList();
      const Value::List& lb = b.GetList();
      if (la.size() != lb.size()) {
        return false;
      }
      for (size_t i = 0; i < la.size(); ++i) {
        if (!IdenticalJSONValues(la[i], lb[i])) {
          return false;
        }
      }
      return true;
    }
    case Value::Type::DICT: {
      const Value::Dict& da = a.GetDict();
      const Value::Dict& db = b.GetDict();
      if (da.size() != db.size()) {
        return false;
      }
      for (const auto [key, value] : da) {
        const Value* other = db.Find(key);
        if (!other || !IdenticalJSONValues(value, *other)) {
          return false;
        }
      }
      return true;
    }
    default:
      return a == b;
  }
}

}  // namespace base::test
