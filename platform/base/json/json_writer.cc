#include "base/json/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

namespace base {
namespace {

constexpr int kAllOptions = JSONWriter::OPTIONS_PRETTY_PRINT;

// Doubles holding an integer up to this magnitude are written as integers.
constexpr double kMaxExactInteger = 9007199254740992.0;  // 2^53

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// Returns the length of the well-formed UTF-8 sequence that starts at
// text[pos] (text[pos] >= 0x80), or 0 if there is none. In the latter case
// *bad_length is the length of the maximal ill-formed prefix to replace with
// one U+FFFD: the lead byte and whatever continuation bytes were still
// acceptable after it, at least one byte.
size_t Utf8SequenceLength(std::string_view text,
                          size_t pos,
                          size_t* bad_length) {
  const auto byte = [&](size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char lead = byte(pos);
  size_t length = 0;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead == 0xE0) {
    length = 3;
    second_min = 0xA0;  // No overlong forms.
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    length = 3;
  } else if (lead == 0xED) {
    length = 3;
    second_max = 0x9F;  // No surrogates.
  } else if (lead == 0xF0) {
    length = 4;
    second_min = 0x90;  // No overlong forms.
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    length = 4;
  } else if (lead == 0xF4) {
    length = 4;
    second_max = 0x8F;  // Nothing above U+10FFFF.
  } else {
    *bad_length = 1;
    return 0;
  }

  size_t i = 1;
  for (; i < length && pos + i < text.size(); ++i) {
    const unsigned char c = byte(pos + i);
    const unsigned char min = i == 1 ? second_min : 0x80;
    const unsigned char max = i == 1 ? second_max : 0xBF;
    if (c < min || c > max) {
      break;
    }
  }
  if (i == length) {
    return length;
  }
  *bad_length = i;
  return 0;
}

// Printable ASCII other than '"' and '\\': written as it is.
constexpr bool IsPlainAscii(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

void AppendEscapedString(std::string_view text, std::string* out) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  // Most text needs no escaping: room for all of it at once, and for a
  // little that follows, so that a long string is not copied again for the
  // few bytes after it.
  const size_t needed = out->size() + text.size() + 2;
  if (needed > out->capacity()) {
    out->reserve(needed + needed / 16);
  }
  out->push_back('"');
  size_t pos = 0;
  while (pos < text.size()) {
    // A run of bytes that stand for themselves goes in one append.
    size_t run_end = pos;
    while (run_end < text.size() &&
           IsPlainAscii(static_cast<unsigned char>(text[run_end]))) {
      ++run_end;
    }
    if (run_end > pos) {
      out->append(text.data() + pos, run_end - pos);
      pos = run_end;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out->append("\\\"");
          break;
        case '\\':
          out->append("\\\\");
          break;
        case '\b':
          out->append("\\b");
          break;
        case '\f':
          out->append("\\f");
          break;
        case '\n':
          out->append("\\n");
          break;
        case '\r':
          out->append("\\r");
          break;
        case '\t':
          out->append("\\t");
          break;
        default:
          if (c < 0x20) {
            out->append("\\u00");
            out->push_back(kHexDigits[c >> 4]);
            out->push_back(kHexDigits[c & 0xF]);
          } else {
            out->push_back(static_cast<char>(c));
          }
          break;
      }
      ++pos;
      continue;
    }

    size_t bad_length = 0;
    const size_t length = Utf8SequenceLength(text, pos, &bad_length);
    if (length == 0) {
      out->append(kReplacementCharacter);
      pos += bad_length;
      continue;
    }
    const std::string_view sequence = text.substr(pos, length);
    // U+2028 and U+2029 are line terminators to some consumers of JSON.
    if (sequence == "\xE2\x80\xA8") {
      out->append("\\u2028");
    } else if (sequence == "\xE2\x80\xA9") {
      out->append("\\u2029");
    } else {
      out->append(sequence);
    }
    pos += length;
  }
  out->push_back('"');
}

template <typename T>
bool AppendNumber(T value, std::string* out) {
  // Large enough for any int64_t and for the shortest form of any double.
  char buffer[32];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof(buffer), value);
  if (result.ec != std::errc()) {
    return false;
  }
  out->append(buffer, result.ptr);
  return true;
}

bool AppendDouble(double value, std::string* out) {
  if (!std::isfinite(value)) {
    return false;
  }
  if (std::trunc(value) == value && std::fabs(value) <= kMaxExactInteger) {
    // Also turns -0.0 into 0.
    return AppendNumber(static_cast<int64_t>(value), out);
  }
  return AppendNumber(value, out);
}

class Writer {
 public:
  Writer(bool pretty, size_t max_depth, std::string* out)
      : pretty_(pretty), max_depth_(max_depth), out_(out) {}

  // `depth` is the number of objects and arrays enclosing `node`.
  bool WriteValue(const Value& node, size_t depth) {
    switch (node.type()) {
      case Value::Type::NONE:
        out_->append("null");
        return true;
      case Value::Type::BOOLEAN:
        out_->append(node.GetBool() ? "true" : "false");
        return true;
      case Value::Type::INTEGER:
        return AppendNumber(node.GetInt(), out_);
      case Value::Type::DOUBLE:
        return AppendDouble(node.GetDouble(), out_);
      case Value::Type::STRING:
        AppendEscapedString(node.GetString(), out_);
        return true;
      case Value::Type::BINARY:
        // JSON has no byte buffers.
        return false;
      case Value::Type::DICT:
        return WriteDict(node.GetDict(), depth);
      case Value::Type::LIST:
        return WriteList(node.GetList(), depth);
    }
    return false;
  }

  bool WriteDict(const Value::Dict& dict, size_t depth) {
    if (depth >= max_depth_) {
      return false;
    }
    out_->push_back('{');
    bool first = true;
    for (const auto& [key, value] : dict) {
      if (!first) {
        out_->push_back(',');
      }
      first = false;
      NewLine(depth + 1);
      AppendEscapedString(key, out_);
      out_->push_back(':');
      if (pretty_) {
        out_->push_back(' ');
      }
      if (!WriteValue(value, depth + 1)) {
        return false;
      }
    }
    if (!dict.empty()) {
      NewLine(depth);
    }
    out_->push_back('}');
    return true;
  }

  bool WriteList(const Value::List& list, size_t depth) {
    if (depth >= max_depth_) {
      return false;
    }
    out_->push_back('[');
    bool first = true;
    for (const Value& value : list) {
      if (!first) {
        out_->push_back(',');
      }
      first = false;
      NewLine(depth + 1);
      if (!WriteValue(value, depth + 1)) {
        return false;
      }
    }
    if (!list.empty()) {
      NewLine(depth);
    }
    out_->push_back(']');
    return true;
  }

 private:
  void NewLine(size_t indent) {
    if (pretty_) {
      out_->push_back('\n');
      out_->append(indent * 3, ' ');
    }
  }

  const bool pretty_;
  const size_t max_depth_;
  std::string* const out_;
};

template <typename Node>
bool WriteNode(const Node& node,
               int options,
               std::string* json,
               size_t max_depth) {
  if (!json) {
    return false;
  }
  json->clear();
  if (options & ~kAllOptions) {
    return false;
  }
  std::string out;
  Writer writer((options & JSONWriter::OPTIONS_PRETTY_PRINT) != 0,
                std::min(max_depth, kAbsoluteMaxDepth), &out);
  bool ok;
  if constexpr (std::is_same_v<Node, Value::Dict>) {
    ok = writer.WriteDict(node, 0);
  } else if constexpr (std::is_same_v<Node, Value::List>) {
    ok = writer.WriteList(node, 0);
  } else {
    ok = writer.WriteValue(node, 0);
  }
  if (!ok) {
    return false;
  }
  *json = std::move(out);
  return true;
}

}  // namespace

// static
bool JSONWriter::Write(const Value& node, std::string* json, size_t max_depth) {
  return WriteNode(node, 0, json, max_depth);
}

// static
bool JSONWriter::Write(const Value::Dict& node,
                       std::string* json,
                       size_t max_depth) {
  return WriteNode(node, 0, json, max_depth);
}

// static
bool JSONWriter::Write(const Value::List& node,
                       std::string* json,
                       size_t max_depth) {
  return WriteNode(node, 0, json, max_depth);
}

// static
bool JSONWriter::WriteWithOptions(const Value& node,
                                  int options,
                                  std::string* json,
                                  size_t max_depth) {
  return WriteNode(node, options, json, max_depth);
}

// static
bool JSONWriter::WriteWithOptions(const Value::Dict& node,
                                  int options,
                                  std::string* json,
                                  size_t max_depth) {
  return WriteNode(node, options, json, max_depth);
}

// static
bool JSONWriter::WriteWithOptions(const Value::List& node,
                                  int options,
                                  std::string* json,
                                  size_t max_depth) {
  return WriteNode(node, options, json, max_depth);
}

}  // namespace base
