#include "jinja/builtins.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "jinja/unicode.h"

namespace jinja::internal {

namespace {

// --- Argument binding ------------------------------------------------------

// Binds call arguments to named parameters, the host language's way.
class Params {
 public:
  Params(Renderer& renderer,
         std::string_view what,
         CallArgs& args,
         std::initializer_list<const char*> names,
         bool rest_positional = false)
      : slots_(names.size()) {
    std::vector<const char*> list(names);
    size_t count = args.positional.size();
    if (count > list.size()) {
      if (!rest_positional) {
        ok_ = renderer.Fail(std::string(what) + " takes at most " +
                            std::to_string(list.size()) + " arguments (" +
                            std::to_string(count) + " given)");
        return;
      }
      for (size_t i = list.size(); i < count; ++i)
        rest_.push_back(std::move(args.positional[i]));
      count = list.size();
    }
    for (size_t i = 0; i < count; ++i)
      slots_[i] = std::move(args.positional[i]);
    for (auto& [name, value] : args.named) {
      auto it = std::find_if(list.begin(), list.end(),
                             [&](const char* n) { return name == n; });
      if (it == list.end()) {
        ok_ =
            renderer.Fail(std::string(what) +
                          " got an unexpected keyword argument '" + name + "'");
        return;
      }
      size_t index = static_cast<size_t>(it - list.begin());
      if (slots_[index]) {
        ok_ = renderer.Fail(std::string(what) +
                            " got multiple values for argument '" + name + "'");
        return;
      }
      slots_[index] = std::move(value);
    }
  }

  bool ok() const { return ok_; }
  bool has(size_t i) const { return slots_[i].has_value(); }
  const Value& get(size_t i) const {
    static const Value* undefined = new Value();
    return slots_[i] ? *slots_[i] : *undefined;
  }
  // The argument, or `fallback` when it was not given.
  Value get_or(size_t i, Value fallback) const {
    return slots_[i] ? *slots_[i] : std::move(fallback);
  }
  ValueList& rest() { return rest_; }

 private:
  bool ok_ = true;
  std::vector<std::optional<Value>> slots_;
  ValueList rest_;
};

bool WantString(Renderer& renderer,
                const Value& value,
                std::string_view what,
                std::string* out) {
  if (value.is_undefined())
    return renderer.FailUndefined(value);
  if (!value.is_string()) {
    return renderer.Fail(std::string(what) + " must be str, not " +
                         TypeName(value));
  }
  *out = value.str();
  return true;
}

bool WantInt(Renderer& renderer,
             const Value& value,
             std::string_view what,
             int64_t* out) {
  if (value.is_undefined())
    return renderer.FailUndefined(value);
  if (!value.is_int() && !value.is_bool()) {
    return renderer.Fail(std::string(what) + " must be an integer, not " +
                         TypeName(value));
  }
  *out = value.AsInt();
  return true;
}

// --- String helpers --------------------------------------------------------

using CodePoints = std::vector<uint32_t>;

// Byte offset of code point `index` in `text` (the end for large indexes).
size_t ByteOffsetOf(std::string_view text, size_t index) {
  size_t pos = 0;
  for (size_t i = 0; i < index && pos < text.size(); ++i)
    unicode::DecodeNext(text, &pos);
  return pos;
}

bool InChars(const CodePoints* chars, uint32_t c) {
  if (!chars)
    return unicode::IsSpace(c);
  return std::find(chars->begin(), chars->end(), c) != chars->end();
}

std::string Strip(std::string_view text,
                  const CodePoints* chars,
                  bool left,
                  bool right) {
  CodePoints cps = unicode::Decode(text);
  size_t begin = 0;
  size_t end = cps.size();
  if (left) {
    while (begin < end && InChars(chars, cps[begin]))
      ++begin;
  }
  if (right) {
    while (end > begin && InChars(chars, cps[end - 1]))
      --end;
  }
  return unicode::Encode(cps, begin, end);
}

bool StripMethod(Renderer& renderer,
                 std::string_view what,
                 const std::string& text,
                 CallArgs& args,
                 bool left,
                 bool right,
                 Value* out) {
  Params p(renderer, what, args, {"chars"});
  if (!p.ok())
    return false;
  if (p.has(0) && !p.get(0).is_none()) {
    std::string chars;
    if (!WantString(renderer, p.get(0), "strip arg", &chars))
      return false;
    CodePoints set = unicode::Decode(chars);
    return renderer.MakeString(Strip(text, &set, left, right), out);
  }
  return renderer.MakeString(Strip(text, nullptr, left, right), out);
}

bool Split(Renderer& renderer,
           const std::string& text,
           const Value& sep_value,
           int64_t maxsplit,
           bool from_right,
           Value* out) {
  ValueList parts;
  if (sep_value.is_undefined() || sep_value.is_none()) {
    CodePoints cps = unicode::Decode(text);
    if (!from_right) {
      size_t i = 0;
      while (true) {
        while (i < cps.size() && unicode::IsSpace(cps[i]))
          ++i;
        if (i >= cps.size())
          break;
        if (maxsplit >= 0 && static_cast<int64_t>(parts.size()) >= maxsplit) {
          parts.push_back(Value(unicode::Encode(cps, i, cps.size())));
          break;
        }
        size_t start = i;
        while (i < cps.size() && !unicode::IsSpace(cps[i]))
          ++i;
        parts.push_back(Value(unicode::Encode(cps, start, i)));
      }
    } else {
      size_t i = cps.size();
      while (true) {
        while (i > 0 && unicode::IsSpace(cps[i - 1]))
          --i;
        if (i == 0)
          break;
        if (maxsplit >= 0 && static_cast<int64_t>(parts.size()) >= maxsplit) {
          parts.push_back(Value(unicode::Encode(cps, 0, i)));
          break;
        }
        size_t end = i;
        while (i > 0 && !unicode::IsSpace(cps[i - 1]))
          --i;
        parts.push_back(Value(unicode::Encode(cps, i, end)));
      }
      std::reverse(parts.begin(), parts.end());
    }
    return renderer.MakeList(std::move(parts), false, out);
  }
  std::string sep;
  if (!WantString(renderer, sep_value, "separator", &sep))
    return false;
  if (sep.empty())
    return renderer.Fail("empty separator");
  if (!from_right) {
    size_t start = 0;
    while (true) {
      size_t found =
          maxsplit >= 0 && static_cast<int64_t>(parts.size()) >= maxsplit
              ? std::string::npos
              : text.find(sep, start);
      if (found == std::string::npos) {
        parts.push_back(Value(text.substr(start)));
        break;
      }
      parts.push_back(Value(text.substr(start, found - start)));
      start = found + sep.size();
      if (!renderer.Charge(1))
        return false;
    }
  } else {
    size_t end = text.size();
    while (true) {
      size_t found = std::string::npos;
      if ((maxsplit < 0 || static_cast<int64_t>(parts.size()) < maxsplit) &&
          end >= sep.size()) {
        found = text.rfind(sep, end - sep.size());
      }
      if (found == std::string::npos) {
        parts.push_back(Value(text.substr(0, end)));
        break;
      }
      parts.push_back(
          Value(text.substr(found + sep.size(), end - found - sep.size())));
      end = found;
      if (!renderer.Charge(1))
        return false;
    }
    std::reverse(parts.begin(), parts.end());
  }
  return renderer.MakeList(std::move(parts), false, out);
}

bool IsLineBreak(uint32_t c) {
  return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x1C ||
         c == 0x1D || c == 0x1E || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::vector<std::string> SplitLines(std::string_view text, bool keep_ends) {
  CodePoints cps = unicode::Decode(text);
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < cps.size()) {
    if (!IsLineBreak(cps[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    size_t next = i + 1;
    if (cps[i] == '\r' && next < cps.size() && cps[next] == '\n')
      ++next;
    lines.push_back(unicode::Encode(cps, start, keep_ends ? next : end));
    start = next;
    i = next;
  }
  if (start < cps.size())
    lines.push_back(unicode::Encode(cps, start, cps.size()));
  return lines;
}

bool Replace(Renderer& renderer,
             const std::string& text,
             const std::string& old_text,
             const std::string& new_text,
             int64_t count,
             Value* out) {
  std::string result;
  int64_t done = 0;
  auto size_ok = [&]() { return renderer.CheckStringSize(result.size()); };
  if (old_text.empty()) {
    size_t pos = 0;
    while (true) {
      if (count >= 0 && done >= count) {
        result.append(text, pos, std::string::npos);
        break;
      }
      result += new_text;
      ++done;
      if (!size_ok())
        return false;
      if (pos >= text.size())
        break;
      size_t start = pos;
      unicode::DecodeNext(text, &pos);
      result.append(text, start, pos - start);
    }
    return renderer.MakeString(std::move(result), out);
  }
  size_t pos = 0;
  while (true) {
    size_t found = count >= 0 && done >= count ? std::string::npos
                                               : text.find(old_text, pos);
    if (found == std::string::npos) {
      result.append(text, pos, std::string::npos);
      break;
    }
    result.append(text, pos, found - pos);
    result += new_text;
    pos = found + old_text.size();
    ++done;
    if (!size_ok())
      return false;
  }
  return renderer.MakeString(std::move(result), out);
}

// Counts non-overlapping occurrences of `sub` (code points + 1 when empty).
int64_t CountOf(const std::string& text, const std::string& sub) {
  if (sub.empty())
    return static_cast<int64_t>(unicode::Length(text)) + 1;
  int64_t count = 0;
  size_t pos = 0;
  while ((pos = text.find(sub, pos)) != std::string::npos) {
    ++count;
    pos += sub.size();
  }
  return count;
}

// Code point index of the first `sub` at or after code point `start`, -1
// when absent.
int64_t FindOf(const std::string& text,
               const std::string& sub,
               int64_t start,
               bool reverse) {
  int64_t length = static_cast<int64_t>(unicode::Length(text));
  if (start < 0)
    start = std::max<int64_t>(0, start + length);
  if (start > length)
    return -1;
  size_t from = ByteOffsetOf(text, static_cast<size_t>(start));
  size_t found = reverse ? text.rfind(sub) : text.find(sub, from);
  if (found == std::string::npos || found < from)
    return -1;
  return static_cast<int64_t>(
      unicode::Length(std::string_view(text).substr(0, found)));
}

bool HasPrefixOrSuffix(Renderer& renderer,
                       const std::string& text,
                       const Value& affix,
                       bool prefix,
                       bool* out) {
  ValueList candidates;
  if (affix.is_tuple())
    candidates = affix.list();
  else
    candidates.push_back(affix);
  *out = false;
  for (const Value& candidate : candidates) {
    std::string s;
    if (!WantString(renderer, candidate,
                    prefix ? "startswith arg" : "endswith arg", &s)) {
      return false;
    }
    bool match =
        s.size() <= text.size() &&
        (prefix ? text.compare(0, s.size(), s) == 0
                : text.compare(text.size() - s.size(), s.size(), s) == 0);
    if (match) {
      *out = true;
      return true;
    }
  }
  return true;
}

bool AllChars(const std::string& text, bool (*predicate)(uint32_t)) {
  if (text.empty())
    return false;
  size_t pos = 0;
  while (pos < text.size()) {
    if (!predicate(unicode::DecodeNext(text, &pos)))
      return false;
  }
  return true;
}

// Python's islower/isupper: some cased character, and all cased ones in
// the asked case.
bool CaseIs(const std::string& text, bool upper) {
  bool any = false;
  size_t pos = 0;
  while (pos < text.size()) {
    uint32_t c = unicode::DecodeNext(text, &pos);
    if (upper ? unicode::IsLower(c) : unicode::IsUpper(c))
      return false;
    if (unicode::IsCased(c))
      any = true;
  }
  return any;
}

// str.format with "{}", "{0}" and "{name}" fields and !s / !r conversions.
bool BraceFormat(Renderer& renderer,
                 const std::string& format,
                 CallArgs& args,
                 Value* out) {
  std::string result;
  size_t next_auto = 0;
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c == '}') {
      if (i + 1 < format.size() && format[i + 1] == '}') {
        result.push_back('}');
        i += 2;
        continue;
      }
      return renderer.Fail("single '}' encountered in format string");
    }
    if (c != '{') {
      result.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      result.push_back('{');
      i += 2;
      continue;
    }
    size_t close = format.find('}', i + 1);
    if (close == std::string::npos)
      return renderer.Fail("single '{' encountered in format string");
    std::string field = format.substr(i + 1, close - i - 1);
    i = close + 1;
    char conversion = 0;
    size_t bang = field.find('!');
    if (bang != std::string::npos) {
      if (bang + 2 != field.size() ||
          (field[bang + 1] != 's' && field[bang + 1] != 'r')) {
        return renderer.Fail("unsupported format conversion");
      }
      conversion = field[bang + 1];
      field.resize(bang);
    }
    if (field.find_first_of(":.[") != std::string::npos)
      return renderer.Fail("format specifications are not supported");
    const Value* value = nullptr;
    if (field.empty()) {
      if (next_auto >= args.positional.size())
        return renderer.Fail("replacement index out of range");
      value = &args.positional[next_auto++];
    } else if (std::all_of(field.begin(), field.end(),
                           [](char d) { return d >= '0' && d <= '9'; })) {
      size_t index = std::stoul(field.substr(0, 9));
      if (index >= args.positional.size())
        return renderer.Fail("replacement index out of range");
      value = &args.positional[index];
    } else {
      for (const auto& [name, named] : args.named) {
        if (name == field)
          value = &named;
      }
      if (!value)
        return renderer.Fail("missing format argument '" + field + "'");
    }
    std::string text;
    if (!(conversion == 'r' ? renderer.Repr(*value, &text)
                            : renderer.ToString(*value, &text))) {
      return false;
    }
    result += text;
    if (!renderer.CheckStringSize(result.size()))
      return false;
  }
  return renderer.MakeString(std::move(result), out);
}

// --- Numbers from text -----------------------------------------------------

std::string WithoutUnderscores(std::string_view text, bool* ok) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      // Underscores only between digits.
      if (i == 0 || i + 1 == text.size() || text[i + 1] == '_') {
        *ok = false;
        return std::string();
      }
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<int64_t> ParseInt(std::string_view text, int base) {
  std::string stripped = Strip(text, nullptr, true, true);
  std::string_view s = stripped;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  auto has_prefix = [&](char letter) {
    return s.size() >= 2 && s[0] == '0' && (s[1] | 0x20) == letter;
  };
  if (base == 0) {
    if (has_prefix('x'))
      base = 16;
    else if (has_prefix('o'))
      base = 8;
    else if (has_prefix('b'))
      base = 2;
    else
      base = 10;
    if (base != 10)
      s.remove_prefix(2);
  } else if ((base == 16 && has_prefix('x')) ||
             (base == 8 && has_prefix('o')) || (base == 2 && has_prefix('b'))) {
    s.remove_prefix(2);
  }
  if (base < 2 || base > 36)
    return std::nullopt;
  bool ok = true;
  std::string digits = WithoutUnderscores(s, &ok);
  if (!ok || digits.empty())
    return std::nullopt;
  uint64_t value = 0;
  for (char d : digits) {
    int v;
    if (d >= '0' && d <= '9')
      v = d - '0';
    else if ((d | 0x20) >= 'a' && (d | 0x20) <= 'z')
      v = (d | 0x20) - 'a' + 10;
    else
      return std::nullopt;
    if (v >= base)
      return std::nullopt;
    if (value >
        (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - v) /
            base) {
      return std::nullopt;
    }
    value = value * base + v;
  }
  int64_t result = static_cast<int64_t>(value);
  return negative ? -result : result;
}

std::optional<double> ParseFloat(std::string_view text) {
  std::string stripped = Strip(text, nullptr, true, true);
  std::string lower = unicode::Lower(stripped);
  std::string_view s = lower;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  double value;
  if (s == "inf" || s == "infinity") {
    value = std::numeric_limits<double>::infinity();
  } else if (s == "nan") {
    value = std::numeric_limits<double>::quiet_NaN();
  } else {
    bool ok = true;
    std::string digits = WithoutUnderscores(s, &ok);
    if (!ok || digits.empty())
      return std::nullopt;
    for (char d : digits) {
      if (!((d >= '0' && d <= '9') || d == '.' || d == 'e' || d == '+' ||
            d == '-')) {
        return std::nullopt;
      }
    }
    auto result =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ptr != digits.data() + digits.size())
      return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
      value = digits.find('e') != std::string::npos &&
                      digits.find("e-") != std::string::npos
                  ? 0.0
                  : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
      return std::nullopt;
    }
  }
  return negative ? -value : value;
}

// --- JSON ------------------------------------------------------------------

struct JsonOptions {
  bool ensure_ascii = false;
  bool sort_keys = false;
  bool pretty = false;
  std::string indent;
  std::string item_separator = ", ";
  std::string key_separator = ": ";
};

void JsonString(const std::string& text, bool ensure_ascii, std::string* out) {
  out->push_back('"');
  size_t pos = 0;
  while (pos < text.size()) {
    uint32_t c = unicode::DecodeNext(text, &pos);
    switch (c) {
      case '"':
        out->append("\\\"");
        continue;
      case '\\':
        out->append("\\\\");
        continue;
      case '\n':
        out->append("\\n");
        continue;
      case '\r':
        out->append("\\r");
        continue;
      case '\t':
        out->append("\\t");
        continue;
      case '\b':
        out->append("\\b");
        continue;
      case '\f':
        out->append("\\f");
        continue;
      default:
        break;
    }
    if (c < 0x20 || (ensure_ascii && c > 0x7F)) {
      auto escape = [out](uint32_t unit) {
        static const char kHex[] = "0123456789abcdef";
        out->append("\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
          out->push_back(kHex[(unit >> shift) & 0xF]);
      };
      if (c >= 0x10000) {
        uint32_t v = c - 0x10000;
        escape(0xD800 + (v >> 10));
        escape(0xDC00 + (v & 0x3FF));
      } else {
        escape(c);
      }
      continue;
    }
    unicode::Append(out, c);
  }
  out->push_back('"');
}

std::string JsonFloat(double d) {
  if (std::isnan(d))
    return "NaN";
  if (std::isinf(d))
    return d < 0 ? "-Infinity" : "Infinity";
  return unicode::FormatFloat(d);
}

bool ToJson(Renderer& renderer,
            const Value& value,
            const JsonOptions& options,
            int depth,
            std::string* out) {
  if (depth > renderer.limits().max_value_nesting)
    return renderer.Fail("lists and mappings nest too deeply for JSON");
  if (!renderer.CheckStringSize(out->size()))
    return false;
  auto newline = [&](int level) {
    if (!options.pretty)
      return;
    out->push_back('\n');
    for (int i = 0; i < level; ++i)
      out->append(options.indent);
  };
  switch (value.type()) {
    case Value::Type::kNone:
      out->append("null");
      return true;
    case Value::Type::kBool:
      out->append(value.bool_value() ? "true" : "false");
      return true;
    case Value::Type::kInt:
      out->append(std::to_string(value.int_value()));
      return true;
    case Value::Type::kFloat:
      out->append(JsonFloat(value.float_value()));
      return true;
    case Value::Type::kString:
      JsonString(value.str(), options.ensure_ascii, out);
      return true;
    case Value::Type::kList:
    case Value::Type::kTuple: {
      const ValueList& items = value.list();
      if (items.empty()) {
        out->append("[]");
        return true;
      }
      if (!renderer.Charge(items.size()))
        return false;
      out->push_back('[');
      for (size_t i = 0; i < items.size(); ++i) {
        if (i)
          out->append(options.item_separator);
        newline(depth + 1);
        if (!ToJson(renderer, items[i], options, depth + 1, out))
          return false;
      }
      newline(depth);
      out->push_back(']');
      return true;
    }
    case Value::Type::kDict: {
      std::vector<std::pair<std::string, const Value*>> members;
      for (const auto& [key, item] : value.dict()) {
        std::string name;
        switch (key.type()) {
          case Value::Type::kString:
            name = key.str();
            break;
          case Value::Type::kInt:
            name = std::to_string(key.int_value());
            break;
          case Value::Type::kFloat:
            name = JsonFloat(key.float_value());
            break;
          case Value::Type::kBool:
            name = key.bool_value() ? "true" : "false";
            break;
          case Value::Type::kNone:
            name = "null";
            break;
          default:
            return renderer.Fail(
                "keys must be str, int, float, bool or None, "
                "not " +
                TypeName(key));
        }
        members.emplace_back(std::move(name), &item);
      }
      if (members.empty()) {
        out->append("{}");
        return true;
      }
      if (!renderer.Charge(members.size()))
        return false;
      if (options.sort_keys) {
        std::stable_sort(
            members.begin(), members.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
      }
      out->push_back('{');
      for (size_t i = 0; i < members.size(); ++i) {
        if (i)
          out->append(options.item_separator);
        newline(depth + 1);
        JsonString(members[i].first, options.ensure_ascii, out);
        out->append(options.key_separator);
        if (!ToJson(renderer, *members[i].second, options, depth + 1, out))
          return false;
      }
      newline(depth);
      out->push_back('}');
      return true;
    }
    default:
      return renderer.Fail("Object of type " + TypeName(value) +
                           " is not JSON serializable");
  }
}

// --- Sorting ---------------------------------------------------------------

// A merge sort that stays in bounds whatever the comparator answers, and
// stops at the first comparison that fails.
bool StableSort(Renderer& renderer,
                std::vector<size_t>* order,
                const ValueList& keys,
                bool reverse) {
  std::vector<size_t>& a = *order;
  std::vector<size_t> buffer(a.size());
  for (size_t width = 1; width < a.size(); width *= 2) {
    for (size_t lo = 0; lo < a.size(); lo += 2 * width) {
      size_t mid = std::min(lo + width, a.size());
      size_t hi = std::min(lo + 2 * width, a.size());
      size_t i = lo;
      size_t j = mid;
      size_t k = lo;
      while (i < mid && j < hi) {
        int c;
        if (!renderer.Compare(keys[a[j]], keys[a[i]], &c) ||
            !renderer.Charge(1)) {
          return false;
        }
        // Take from the right run only when it sorts strictly first.
        bool right_first = reverse ? c > 0 : c < 0;
        buffer[k++] = right_first ? a[j++] : a[i++];
      }
      while (i < mid)
        buffer[k++] = a[i++];
      while (j < hi)
        buffer[k++] = a[j++];
    }
    a.swap(buffer);
  }
  return true;
}

// --- Attribute paths -------------------------------------------------------

// Looks up "a.b.0" on `item` the way map/selectattr/sort do.
bool LookupPath(Renderer& renderer,
                const Value& item,
                const std::string& path,
                Value* out) {
  Value current = item;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    std::string part = path.substr(
        start, dot == std::string::npos ? std::string::npos : dot - start);
    Value key;
    if (!part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
          return c >= '0' && c <= '9';
        })) {
      std::optional<int64_t> index = ParseInt(part, 10);
      key = index ? Value(*index) : Value(part);
    } else {
      key = Value(part);
    }
    Value next;
    if (!renderer.GetItem(current, key, &next))
      return false;
    current = std::move(next);
    if (dot == std::string::npos)
      break;
    start = dot + 1;
  }
  *out = std::move(current);
  return true;
}

// Key of `item` for sort and unique: the attribute when asked, lower case
// for strings unless case-sensitive.
bool SortKey(Renderer& renderer,
             const Value& item,
             const Value& attribute,
             bool case_sensitive,
             Value* out) {
  Value key = item;
  if (attribute.is_string()) {
    std::string path = attribute.str();
    // "a,b" sorts by a, then b.
    if (path.find(',') != std::string::npos) {
      ValueList parts;
      size_t start = 0;
      while (true) {
        size_t comma = path.find(',', start);
        Value part;
        if (!LookupPath(renderer, item,
                        path.substr(start, comma == std::string::npos
                                               ? std::string::npos
                                               : comma - start),
                        &part)) {
          return false;
        }
        if (!case_sensitive && part.is_string())
          part = Value(unicode::Lower(part.str()));
        parts.push_back(std::move(part));
        if (comma == std::string::npos)
          break;
        start = comma + 1;
      }
      return renderer.MakeList(std::move(parts), false, out);
    }
    if (!LookupPath(renderer, item, path, &key))
      return false;
  } else if (attribute.is_int()) {
    if (!renderer.GetItem(item, attribute, &key))
      return false;
  }
  if (!case_sensitive && key.is_string()) {
    if (!renderer.ChargeBytes(key.str().size()))
      return false;
    key = Value(unicode::Lower(key.str()));
  }
  *out = std::move(key);
  return true;
}

// --- Globals ---------------------------------------------------------------

enum GlobalId { kRange, kNamespace, kDictGlobal, kRaiseException };

struct NamedId {
  const char* name;
  int id;
};

constexpr NamedId kGlobals[] = {
    {"range", kRange},
    {"namespace", kNamespace},
    {"dict", kDictGlobal},
    {"raise_exception", kRaiseException},
};

bool Range(Renderer& renderer, CallArgs& args, Value* out) {
  if (!args.named.empty())
    return renderer.Fail("range() takes no keyword arguments");
  if (args.positional.empty() || args.positional.size() > 3) {
    return renderer.Fail("range expected 1 to 3 arguments, got " +
                         std::to_string(args.positional.size()));
  }
  int64_t values[3] = {0, 0, 1};
  for (size_t i = 0; i < args.positional.size(); ++i) {
    if (!WantInt(renderer, args.positional[i], "range() argument", &values[i]))
      return false;
  }
  int64_t start = 0;
  int64_t stop;
  int64_t step = 1;
  if (args.positional.size() == 1) {
    stop = values[0];
  } else {
    start = values[0];
    stop = values[1];
    step = args.positional.size() == 3 ? values[2] : 1;
  }
  if (step == 0)
    return renderer.Fail("range() arg 3 must not be zero");
  // Count in floating point first so that huge bounds cannot overflow.
  double span = (static_cast<double>(stop) - static_cast<double>(start)) /
                static_cast<double>(step);
  double count = span > 0 ? std::ceil(span) : 0;
  if (count > static_cast<double>(renderer.limits().max_range)) {
    return renderer.Fail("range too big, the sandbox allows at most " +
                         std::to_string(renderer.limits().max_range) +
                         " items");
  }
  ValueList items;
  items.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < static_cast<int64_t>(count); ++i)
    items.push_back(Value(start + i * step));
  return renderer.MakeList(std::move(items), false, out);
}

// --- Methods ---------------------------------------------------------------

enum MethodId {
  // str
  kStrip,
  kLstrip,
  kRstrip,
  kSplit,
  kRsplit,
  kSplitlines,
  kStartswith,
  kEndswith,
  kUpper,
  kLower,
  kTitle,
  kCapitalize,
  kSwapcase,
  kReplace,
  kFind,
  kRfind,
  kIndex,
  kRindex,
  kCount,
  kFormat,
  kJoin,
  kIsdigit,
  kIsalpha,
  kIsalnum,
  kIsspace,
  kIsupper,
  kIslower,
  kRemoveprefix,
  kRemovesuffix,
  // dict
  kItems,
  kKeys,
  kValues,
  kGet,
  // list and tuple
  kListCount,
  kListIndex,
};

constexpr NamedId kStringMethods[] = {
    {"strip", kStrip},
    {"lstrip", kLstrip},
    {"rstrip", kRstrip},
    {"split", kSplit},
    {"rsplit", kRsplit},
    {"splitlines", kSplitlines},
    {"startswith", kStartswith},
    {"endswith", kEndswith},
    {"upper", kUpper},
    {"lower", kLower},
    {"title", kTitle},
    {"capitalize", kCapitalize},
    {"swapcase", kSwapcase},
    {"replace", kReplace},
    {"find", kFind},
    {"rfind", kRfind},
    {"index", kIndex},
    {"rindex", kRindex},
    {"count", kCount},
    {"format", kFormat},
    {"join", kJoin},
    {"isdigit", kIsdigit},
    {"isalpha", kIsalpha},
    {"isalnum", kIsalnum},
    {"isspace", kIsspace},
    {"isupper", kIsupper},
    {"islower", kIslower},
    {"removeprefix", kRemoveprefix},
    {"removesuffix", kRemovesuffix},
};

constexpr NamedId kDictMethods[] = {
    {"items", kItems},
    {"keys", kKeys},
    {"values", kValues},
    {"get", kGet},
};

constexpr NamedId kListMethods[] = {
    {"count", kListCount},
    {"index", kListIndex},
};

template <size_t N>
int FindNamed(const NamedId (&table)[N], std::string_view name) {
  for (const NamedId& entry : table) {
    if (name == entry.name)
      return entry.id;
  }
  return -1;
}

bool NoArgs(Renderer& renderer, std::string_view what, CallArgs& args) {
  Params p(renderer, what, args, {});
  return p.ok();
}

bool CallStringMethod(Renderer& renderer,
                      int id,
                      const std::string& text,
                      CallArgs& args,
                      Value* out) {
  if (!renderer.ChargeBytes(text.size()))
    return false;
  switch (id) {
    case kStrip:
      return StripMethod(renderer, "strip", text, args, true, true, out);
    case kLstrip:
      return StripMethod(renderer, "lstrip", text, args, true, false, out);
    case kRstrip:
      return StripMethod(renderer, "rstrip", text, args, false, true, out);
    case kSplit:
    case kRsplit: {
      Params p(renderer, "split", args, {"sep", "maxsplit"});
      if (!p.ok())
        return false;
      int64_t maxsplit = -1;
      if (p.has(1) && !WantInt(renderer, p.get(1), "maxsplit", &maxsplit))
        return false;
      return Split(renderer, text, p.get(0), maxsplit, id == kRsplit, out);
    }
    case kSplitlines: {
      Params p(renderer, "splitlines", args, {"keepends"});
      if (!p.ok())
        return false;
      ValueList lines;
      for (std::string& line : SplitLines(text, p.get(0).IsTruthy()))
        lines.push_back(Value(std::move(line)));
      return renderer.MakeList(std::move(lines), false, out);
    }
    case kStartswith:
    case kEndswith: {
      Params p(renderer, id == kStartswith ? "startswith" : "endswith", args,
               {"affix"});
      if (!p.ok())
        return false;
      if (!p.has(0))
        return renderer.Fail("startswith/endswith takes one argument");
      bool result;
      if (!HasPrefixOrSuffix(renderer, text, p.get(0), id == kStartswith,
                             &result)) {
        return false;
      }
      *out = Value(result);
      return true;
    }
    case kUpper:
      return NoArgs(renderer, "upper", args) &&
             renderer.MakeString(unicode::Upper(text), out);
    case kLower:
      return NoArgs(renderer, "lower", args) &&
             renderer.MakeString(unicode::Lower(text), out);
    case kTitle:
      return NoArgs(renderer, "title", args) &&
             renderer.MakeString(unicode::Title(text), out);
    case kCapitalize:
      return NoArgs(renderer, "capitalize", args) &&
             renderer.MakeString(unicode::Capitalize(text), out);
    case kSwapcase:
      return NoArgs(renderer, "swapcase", args) &&
             renderer.MakeString(unicode::SwapCase(text), out);
    case kReplace: {
      Params p(renderer, "replace", args, {"old", "new", "count"});
      if (!p.ok())
        return false;
      std::string old_text;
      std::string new_text;
      int64_t count = -1;
      if (!WantString(renderer, p.get(0), "replace() argument 1", &old_text) ||
          !WantString(renderer, p.get(1), "replace() argument 2", &new_text) ||
          (p.has(2) && !WantInt(renderer, p.get(2), "count", &count))) {
        return false;
      }
      return Replace(renderer, text, old_text, new_text, count, out);
    }
    case kFind:
    case kRfind:
    case kIndex:
    case kRindex:
    case kCount: {
      Params p(renderer, "find", args, {"sub", "start"});
      if (!p.ok())
        return false;
      std::string sub;
      int64_t start = 0;
      if (!WantString(renderer, p.get(0), "substring", &sub) ||
          (p.has(1) && !p.get(1).is_none() &&
           !WantInt(renderer, p.get(1), "start", &start))) {
        return false;
      }
      if (id == kCount) {
        std::string tail = text.substr(ByteOffsetOf(
            text, static_cast<size_t>(std::max<int64_t>(start, 0))));
        *out = Value(CountOf(tail, sub));
        return true;
      }
      int64_t found = FindOf(text, sub, start, id == kRfind || id == kRindex);
      if (found < 0 && (id == kIndex || id == kRindex))
        return renderer.Fail("substring not found");
      *out = Value(found);
      return true;
    }
    case kFormat:
      return BraceFormat(renderer, text, args, out);
    case kJoin: {
      Params p(renderer, "join", args, {"iterable"});
      if (!p.ok())
        return false;
      ValueList items;
      if (!renderer.Iterate(p.get(0), &items))
        return false;
      std::string result;
      for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].is_string()) {
          return renderer.Fail("sequence item " + std::to_string(i) +
                               ": expected str instance, " +
                               TypeName(items[i]) + " found");
        }
        if (i)
          result += text;
        result += items[i].str();
        if (!renderer.CheckStringSize(result.size()))
          return false;
      }
      return renderer.MakeString(std::move(result), out);
    }
    case kIsdigit:
      *out = Value(AllChars(text, unicode::IsDigit));
      return NoArgs(renderer, "isdigit", args);
    case kIsalpha:
      *out = Value(AllChars(text, unicode::IsAlpha));
      return NoArgs(renderer, "isalpha", args);
    case kIsalnum:
      *out = Value(AllChars(text, [](uint32_t c) {
        return unicode::IsAlpha(c) || unicode::IsDigit(c);
      }));
      return NoArgs(renderer, "isalnum", args);
    case kIsspace:
      *out = Value(AllChars(text, unicode::IsSpace));
      return NoArgs(renderer, "isspace", args);
    case kIsupper:
      *out = Value(CaseIs(text, true));
      return NoArgs(renderer, "isupper", args);
    case kIslower:
      *out = Value(CaseIs(text, false));
      return NoArgs(renderer, "islower", args);
    case kRemoveprefix:
    case kRemovesuffix: {
      Params p(renderer, "removeprefix", args, {"affix"});
      std::string affix;
      if (!p.ok() || !WantString(renderer, p.get(0), "argument", &affix))
        return false;
      if (id == kRemoveprefix && text.compare(0, affix.size(), affix) == 0) {
        *out = Value(text.substr(affix.size()));
      } else if (id == kRemovesuffix && affix.size() <= text.size() &&
                 text.compare(text.size() - affix.size(), affix.size(),
                              affix) == 0) {
        *out = Value(text.substr(0, text.size() - affix.size()));
      } else {
        *out = Value(text);
      }
      return true;
    }
    default:
      return renderer.Fail("unknown method");
  }
}

// --- Tests -----------------------------------------------------------------

// Python's `is`: None and the booleans are singletons, small integers are
// shared, everything else is the same object only when it is the same
// object.
bool SameAs(const Value& a, const Value& b) {
  if (a.type() != b.type())
    return false;
  switch (a.type()) {
    case Value::Type::kNone:
    case Value::Type::kUndefined:
      return a.object() == b.object();
    case Value::Type::kBool:
      return a.bool_value() == b.bool_value();
    case Value::Type::kInt:
      return a.int_value() == b.int_value() && a.int_value() >= -5 &&
             a.int_value() <= 256;
    case Value::Type::kFloat:
      return false;
    default:
      return a.object() == b.object();
  }
}

bool NumberModulo(Renderer& renderer,
                  const Value& value,
                  const Value& divisor,
                  bool* is_zero,
                  int64_t* remainder) {
  if (value.is_undefined())
    return renderer.FailUndefined(value);
  if (!value.is_number() || !divisor.is_number())
    return renderer.Fail("unsupported operand type(s) for %: '" +
                         TypeName(value) + "' and '" + TypeName(divisor) + "'");
  if (value.is_float() || divisor.is_float()) {
    double d = divisor.AsDouble();
    if (d == 0.0)
      return renderer.Fail("float modulo");
    double m = std::fmod(value.AsDouble(), d);
    if (m != 0.0 && ((m < 0) != (d < 0)))
      m += d;
    *is_zero = m == 0.0;
    *remainder = static_cast<int64_t>(m);
    return true;
  }
  int64_t d = divisor.AsInt();
  if (d == 0)
    return renderer.Fail("integer division or modulo by zero");
  if (d == -1) {
    *is_zero = true;
    *remainder = 0;
    return true;
  }
  int64_t m = value.AsInt() % d;
  if (m != 0 && ((m < 0) != (d < 0)))
    m += d;
  *is_zero = m == 0;
  *remainder = m;
  return true;
}

bool RunTest(Renderer& renderer,
             std::string_view name,
             const Value& value,
             CallArgs& args,
             bool* out) {
  auto one_arg = [&](Value* arg) {
    Params p(renderer, std::string("test '") + std::string(name) + "'", args,
             {"other"});
    if (!p.ok())
      return false;
    *arg = p.get(0);
    return true;
  };
  auto no_arg = [&]() {
    Params p(renderer, std::string("test '") + std::string(name) + "'", args,
             {});
    return p.ok();
  };
  using T = Value::Type;
  if (name == "defined") {
    *out = !value.is_undefined();
    return no_arg();
  }
  if (name == "undefined") {
    *out = value.is_undefined();
    return no_arg();
  }
  if (name == "none") {
    *out = value.is_none();
    return no_arg();
  }
  if (name == "string") {
    *out = value.is_string();
    return no_arg();
  }
  if (name == "number") {
    *out = value.is_number();
    return no_arg();
  }
  if (name == "integer") {
    *out = value.is_int();
    return no_arg();
  }
  if (name == "float") {
    *out = value.is_float();
    return no_arg();
  }
  if (name == "boolean") {
    *out = value.is_bool();
    return no_arg();
  }
  if (name == "true") {
    *out = value.is_bool() && value.bool_value();
    return no_arg();
  }
  if (name == "false") {
    *out = value.is_bool() && !value.bool_value();
    return no_arg();
  }
  if (name == "mapping") {
    *out = value.is_dict();
    return no_arg();
  }
  if (name == "sequence") {
    T t = value.type();
    *out = t == T::kString || t == T::kList || t == T::kTuple ||
           t == T::kDict || t == T::kUndefined;
    return no_arg();
  }
  if (name == "iterable") {
    T t = value.type();
    *out = t == T::kString || t == T::kList || t == T::kTuple ||
           t == T::kDict || t == T::kUndefined;
    return no_arg();
  }
  if (name == "callable") {
    *out = value.is_callable();
    return no_arg();
  }
  if (name == "lower" || name == "upper") {
    std::string text;
    if (!renderer.ToString(value, &text))
      return false;
    *out = CaseIs(text, name == "upper");
    return no_arg();
  }
  if (name == "odd" || name == "even") {
    bool is_zero;
    int64_t remainder;
    if (!no_arg() || !NumberModulo(renderer, value, Value(int64_t{2}), &is_zero,
                                   &remainder)) {
      return false;
    }
    *out = name == "even" ? is_zero : remainder == 1;
    return true;
  }
  if (name == "divisibleby") {
    Value divisor;
    bool is_zero;
    int64_t remainder;
    if (!one_arg(&divisor) ||
        !NumberModulo(renderer, value, divisor, &is_zero, &remainder)) {
      return false;
    }
    *out = is_zero;
    return true;
  }
  if (name == "sameas") {
    Value other;
    if (!one_arg(&other))
      return false;
    *out = SameAs(value, other);
    return true;
  }
  if (name == "in") {
    Value container;
    if (!one_arg(&container))
      return false;
    bool found;
    if (!renderer.Contains(container, value, &found))
      return false;
    *out = found;
    return true;
  }
  const bool eq = name == "equalto" || name == "eq" || name == "==";
  const bool ne = name == "ne" || name == "!=";
  if (eq || ne) {
    Value other;
    bool equal;
    if (!one_arg(&other) || !renderer.Equal(value, other, &equal))
      return false;
    *out = equal == eq;
    return true;
  }
  struct Ordered {
    const char* names[3];
    int want;  // -1 lt, -2 le, 1 gt, 2 ge
  };
  static constexpr Ordered kOrdered[] = {
      {{"lt", "lessthan", "<"}, -1},
      {{"le", "<=", nullptr}, -2},
      {{"gt", "greaterthan", ">"}, 1},
      {{"ge", ">=", nullptr}, 2},
  };
  for (const Ordered& ordered : kOrdered) {
    for (const char* alias : ordered.names) {
      if (!alias || name != alias)
        continue;
      Value other;
      int c;
      if (!one_arg(&other) || !renderer.Compare(value, other, &c))
        return false;
      switch (ordered.want) {
        case -1:
          *out = c < 0;
          break;
        case -2:
          *out = c <= 0;
          break;
        case 1:
          *out = c > 0;
          break;
        default:
          *out = c >= 0;
          break;
      }
      return true;
    }
  }
  return renderer.Fail("no test named '" + std::string(name) + "'");
}

// --- Filters ---------------------------------------------------------------

bool Indent(Renderer& renderer,
            const std::string& input,
            const Value& width,
            bool first,
            bool blank,
            Value* out) {
  std::string indentation;
  if (width.is_string()) {
    indentation = width.str();
  } else {
    int64_t count = 4;
    if (!width.is_undefined() && !WantInt(renderer, width, "width", &count))
      return false;
    if (count > 0) {
      if (!renderer.CheckStringSize(static_cast<size_t>(count)))
        return false;
      indentation.assign(static_cast<size_t>(count), ' ');
    }
  }
  std::vector<std::string> lines = SplitLines(input + "\n", false);
  std::string result;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      result.push_back('\n');
      if (blank || !lines[i].empty())
        result += indentation;
    }
    result += lines[i];
    if (!renderer.CheckStringSize(result.size()))
      return false;
  }
  if (first)
    result = indentation + result;
  return renderer.MakeString(std::move(result), out);
}

std::string JinjaTitle(const std::string& text) {
  std::string result;
  size_t pos = 0;
  bool word_start = true;
  while (pos < text.size()) {
    uint32_t c = unicode::DecodeNext(text, &pos);
    bool separator = c == '-' || c == '(' || c == '{' || c == '[' || c == '<' ||
                     unicode::IsSpace(c);
    if (separator) {
      unicode::Append(&result, c);
      word_start = true;
    } else if (word_start) {
      unicode::AppendUpper(&result, c);
      word_start = false;
    } else {
      unicode::AppendLower(&result, c);
    }
  }
  return result;
}

// select/reject and selectattr/rejectattr.
bool SelectFilter(Renderer& renderer,
                  const Value& operand,
                  CallArgs& args,
                  bool by_attribute,
                  bool keep_matches,
                  Value* out) {
  ValueList items;
  if (!renderer.Iterate(operand, &items))
    return false;
  ValueList positional = std::move(args.positional);
  std::string attribute;
  size_t next = 0;
  if (by_attribute) {
    if (positional.empty())
      return renderer.Fail("selectattr and rejectattr need an attribute");
    if (!WantString(renderer, positional[0], "attribute", &attribute))
      return false;
    next = 1;
  }
  std::string test;
  if (next < positional.size()) {
    if (!WantString(renderer, positional[next], "test name", &test))
      return false;
    ++next;
  }
  ValueList kept;
  for (const Value& item : items) {
    Value subject = item;
    if (by_attribute && !LookupPath(renderer, item, attribute, &subject))
      return false;
    bool match;
    if (test.empty()) {
      match = subject.IsTruthy();
    } else {
      CallArgs test_args;
      test_args.positional.assign(positional.begin() + next, positional.end());
      test_args.named = args.named;
      if (!RunTest(renderer, test, subject, test_args, &match))
        return false;
    }
    if (match == keep_matches)
      kept.push_back(item);
  }
  return renderer.MakeList(std::move(kept), false, out);
}

bool MapFilter(Renderer& renderer,
               const Value& operand,
               CallArgs& args,
               Value* out) {
  ValueList items;
  if (!renderer.Iterate(operand, &items))
    return false;
  const Value* attribute = nullptr;
  const Value* fallback = nullptr;
  for (const auto& [name, value] : args.named) {
    if (name == "attribute")
      attribute = &value;
    else if (name == "default")
      fallback = &value;
  }
  ValueList mapped;
  mapped.reserve(items.size());
  if (attribute) {
    std::string path;
    if (!WantString(renderer, *attribute, "attribute", &path))
      return false;
    for (const Value& item : items) {
      Value value;
      if (!LookupPath(renderer, item, path, &value))
        return false;
      if (value.is_undefined() && fallback)
        value = *fallback;
      mapped.push_back(std::move(value));
    }
    return renderer.MakeList(std::move(mapped), false, out);
  }
  if (args.positional.empty())
    return renderer.Fail("map needs a filter name or an attribute");
  std::string filter;
  if (!WantString(renderer, args.positional[0], "filter name", &filter))
    return false;
  for (const Value& item : items) {
    CallArgs filter_args;
    filter_args.positional.assign(args.positional.begin() + 1,
                                  args.positional.end());
    filter_args.named = args.named;
    Value value;
    if (!ApplyFilter(renderer, filter, item, filter_args, &value))
      return false;
    mapped.push_back(std::move(value));
  }
  return renderer.MakeList(std::move(mapped), false, out);
}

bool Length(Renderer& renderer, const Value& operand, Value* out) {
  switch (operand.type()) {
    case Value::Type::kUndefined:
      *out = Value(int64_t{0});
      return true;
    case Value::Type::kString:
      if (!renderer.ChargeBytes(operand.str().size()))
        return false;
      *out = Value(static_cast<int64_t>(unicode::Length(operand.str())));
      return true;
    case Value::Type::kList:
    case Value::Type::kTuple:
      *out = Value(static_cast<int64_t>(operand.list().size()));
      return true;
    case Value::Type::kDict:
      *out = Value(static_cast<int64_t>(operand.dict().size()));
      return true;
    default:
      return renderer.Fail("object of type '" + TypeName(operand) +
                           "' has no len()");
  }
}

bool IntFilter(Renderer& renderer,
               const Value& operand,
               CallArgs& args,
               Value* out) {
  Params p(renderer, "int", args, {"default", "base"});
  if (!p.ok())
    return false;
  Value fallback = p.get_or(0, Value(int64_t{0}));
  int64_t base = 10;
  if (p.has(1) && !WantInt(renderer, p.get(1), "base", &base))
    return false;
  switch (operand.type()) {
    case Value::Type::kUndefined:
      return renderer.FailUndefined(operand);
    case Value::Type::kBool:
    case Value::Type::kInt:
      *out = Value(operand.AsInt());
      return true;
    case Value::Type::kFloat: {
      double d = operand.float_value();
      if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) {
        *out = fallback;
      } else {
        *out = Value(static_cast<int64_t>(d));
      }
      return true;
    }
    case Value::Type::kString: {
      if (!renderer.ChargeBytes(operand.str().size()))
        return false;
      if (std::optional<int64_t> parsed =
              ParseInt(operand.str(), static_cast<int>(base))) {
        *out = Value(*parsed);
        return true;
      }
      std::optional<double> d = ParseFloat(operand.str());
      if (d && std::isfinite(*d) && std::fabs(*d) < 9.2e18) {
        *out = Value(static_cast<int64_t>(*d));
        return true;
      }
      *out = fallback;
      return true;
    }
    default:
      *out = fallback;
      return true;
  }
}

bool FloatFilter(Renderer& renderer,
                 const Value& operand,
                 CallArgs& args,
                 Value* out) {
  Params p(renderer, "float", args, {"default"});
  if (!p.ok())
    return false;
  Value fallback = p.get_or(0, Value(0.0));
  if (operand.is_undefined())
    return renderer.FailUndefined(operand);
  if (operand.is_number()) {
    *out = Value(operand.AsDouble());
    return true;
  }
  if (operand.is_string()) {
    if (!renderer.ChargeBytes(operand.str().size()))
      return false;
    if (std::optional<double> d = ParseFloat(operand.str())) {
      *out = Value(*d);
      return true;
    }
  }
  *out = fallback;
  return true;
}

bool ToJsonFilter(Renderer& renderer,
                  const Value& operand,
                  CallArgs& args,
                  Value* out) {
  Params p(renderer, "tojson", args,
           {"ensure_ascii", "indent", "separators", "sort_keys"});
  if (!p.ok())
    return false;
  JsonOptions options;
  options.ensure_ascii = p.get(0).IsTruthy();
  options.sort_keys = p.get(3).IsTruthy();
  const Value& indent = p.get(1);
  if (indent.is_string()) {
    options.pretty = true;
    options.indent = indent.str();
  } else if (indent.is_int() || indent.is_bool()) {
    options.pretty = true;
    int64_t count = std::clamp<int64_t>(indent.AsInt(), 0, 64);
    options.indent.assign(static_cast<size_t>(count), ' ');
  } else if (!indent.is_undefined() && !indent.is_none()) {
    return renderer.Fail("indent must be an integer or a string");
  }
  if (options.pretty)
    options.item_separator = ",";
  const Value& separators = p.get(2);
  if (separators.is_sequence()) {
    if (separators.list().size() != 2 || !separators.list()[0].is_string() ||
        !separators.list()[1].is_string()) {
      return renderer.Fail("separators must be a pair of strings");
    }
    options.item_separator = separators.list()[0].str();
    options.key_separator = separators.list()[1].str();
  } else if (!separators.is_undefined() && !separators.is_none()) {
    return renderer.Fail("separators must be a pair of strings");
  }
  std::string text;
  if (!ToJson(renderer, operand, options, 0, &text))
    return false;
  return renderer.MakeString(std::move(text), out);
}

bool SortFilter(Renderer& renderer,
                const Value& operand,
                CallArgs& args,
                Value* out) {
  Params p(renderer, "sort", args, {"reverse", "case_sensitive", "attribute"});
  if (!p.ok())
    return false;
  ValueList items;
  if (!renderer.Iterate(operand, &items))
    return false;
  ValueList keys;
  keys.reserve(items.size());
  for (const Value& item : items) {
    Value key;
    if (!SortKey(renderer, item, p.get(2), p.get(1).IsTruthy(), &key))
      return false;
    keys.push_back(std::move(key));
  }
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  if (!StableSort(renderer, &order, keys, p.get(0).IsTruthy()))
    return false;
  ValueList sorted;
  sorted.reserve(items.size());
  for (size_t index : order)
    sorted.push_back(items[index]);
  return renderer.MakeList(std::move(sorted), false, out);
}

bool UniqueFilter(Renderer& renderer,
                  const Value& operand,
                  CallArgs& args,
                  Value* out) {
  Params p(renderer, "unique", args, {"case_sensitive", "attribute"});
  if (!p.ok())
    return false;
  ValueList items;
  if (!renderer.Iterate(operand, &items))
    return false;
  ValueList seen;
  ValueList kept;
  for (const Value& item : items) {
    Value key;
    if (!SortKey(renderer, item, p.get(1), p.get(0).IsTruthy(), &key) ||
        !renderer.Charge(1)) {
      return false;
    }
    size_t cost = 0;
    bool duplicate = std::any_of(seen.begin(), seen.end(), [&](const Value& s) {
      return s.Equals(key, &cost);
    });
    if (!renderer.Charge(cost))
      return false;
    if (duplicate)
      continue;
    seen.push_back(std::move(key));
    kept.push_back(item);
  }
  return renderer.MakeList(std::move(kept), false, out);
}

}  // namespace

// --- Entry points ----------------------------------------------------------

bool LookupGlobal(std::string_view name, Value* out) {
  int id = FindNamed(kGlobals, name);
  if (id < 0)
    return false;
  auto callable = std::make_shared<CallableObject>();
  callable->kind = CallableObject::Kind::kGlobal;
  callable->id = id;
  callable->name = std::string(name);
  *out = Value::FromObject(Value::Type::kCallable, std::move(callable));
  return true;
}

bool CallGlobal(Renderer& renderer, int id, CallArgs& args, Value* out) {
  switch (id) {
    case kRange:
      return Range(renderer, args, out);
    case kNamespace:
    case kDictGlobal: {
      ValuePairs attrs;
      if (args.positional.size() > 1)
        return renderer.Fail("expected at most 1 positional argument");
      if (!args.positional.empty()) {
        const Value& initial = args.positional[0];
        if (!initial.is_dict())
          return renderer.Fail("the positional argument must be a mapping");
        attrs = initial.dict();
      }
      for (auto& [name, value] : args.named)
        attrs.emplace_back(Value(name), std::move(value));
      if (id == kDictGlobal)
        return renderer.MakeDict(std::move(attrs), out);
      if (!renderer.MakeNamespace(out) || !renderer.Charge(attrs.size()))
        return false;
      for (auto& [key, value] : attrs) {
        if (!key.is_string())
          return renderer.Fail("namespace keys must be strings");
        out->ns()->Set(key.str(), std::move(value));
      }
      return true;
    }
    case kRaiseException: {
      std::string message;
      if (!args.positional.empty() &&
          !renderer.ToString(args.positional[0], &message)) {
        return false;
      }
      return renderer.Raise(message.empty() ? "raise_exception() was called"
                                            : message);
    }
    default:
      return renderer.Fail("unknown function");
  }
}

int FindMethod(const Value& self, std::string_view name) {
  if (self.is_string())
    return FindNamed(kStringMethods, name);
  if (self.is_dict())
    return FindNamed(kDictMethods, name);
  if (self.is_sequence())
    return FindNamed(kListMethods, name);
  return -1;
}

bool CallMethod(Renderer& renderer,
                int id,
                const Value& self,
                CallArgs& args,
                Value* out) {
  if (self.is_string())
    return CallStringMethod(renderer, id, self.str(), args, out);
  if (self.is_dict()) {
    const ValuePairs& items = self.dict();
    switch (id) {
      case kItems: {
        if (!NoArgs(renderer, "items", args))
          return false;
        ValueList pairs;
        pairs.reserve(items.size());
        for (const auto& [key, value] : items) {
          Value pair;
          if (!renderer.MakeList({key, value}, true, &pair))
            return false;
          pairs.push_back(std::move(pair));
        }
        return renderer.MakeList(std::move(pairs), false, out);
      }
      case kKeys:
      case kValues: {
        if (!NoArgs(renderer, id == kKeys ? "keys" : "values", args))
          return false;
        ValueList list;
        list.reserve(items.size());
        for (const auto& [key, value] : items)
          list.push_back(id == kKeys ? key : value);
        return renderer.MakeList(std::move(list), false, out);
      }
      case kGet: {
        Params p(renderer, "get", args, {"key", "default"});
        if (!p.ok())
          return false;
        if (!p.has(0))
          return renderer.Fail("get expected at least 1 argument, got 0");
        const Value* found = self.Find(p.get(0));
        *out = found ? *found : p.get_or(1, Value::None());
        return true;
      }
      default:
        break;
    }
  }
  if (self.is_sequence()) {
    Params p(renderer, id == kListCount ? "count" : "index", args, {"value"});
    if (!p.ok())
      return false;
    const ValueList& items = self.list();
    int64_t count = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      bool equal;
      if (!renderer.Equal(items[i], p.get(0), &equal))
        return false;
      if (!equal)
        continue;
      if (id == kListIndex) {
        *out = Value(static_cast<int64_t>(i));
        return true;
      }
      ++count;
    }
    if (id == kListIndex)
      return renderer.Fail("value is not in list");
    *out = Value(count);
    return true;
  }
  return renderer.Fail("unknown method");
}

enum LoopMethodId { kCycle, kChanged };

bool LoopAttribute(Renderer& renderer,
                   const Value& loop_value,
                   std::string_view name,
                   Value* out) {
  LoopObject* loop = loop_value.loop();
  const int64_t index0 = static_cast<int64_t>(loop->index0);
  const int64_t length = static_cast<int64_t>(loop->length());
  if (name == "index") {
    *out = Value(index0 + 1);
  } else if (name == "index0") {
    *out = Value(index0);
  } else if (name == "revindex") {
    *out = Value(length - index0);
  } else if (name == "revindex0") {
    *out = Value(length - index0 - 1);
  } else if (name == "first") {
    *out = Value(index0 == 0);
  } else if (name == "last") {
    *out = Value(index0 + 1 == length);
  } else if (name == "length") {
    *out = Value(length);
  } else if (name == "depth") {
    *out = Value(int64_t{1});
  } else if (name == "depth0") {
    *out = Value(int64_t{0});
  } else if (name == "previtem") {
    *out = index0 > 0 ? loop->items.list()[loop->index0 - 1]
                      : Value::Undefined("there is no previous item");
  } else if (name == "nextitem") {
    *out = index0 + 1 < length ? loop->items.list()[loop->index0 + 1]
                               : Value::Undefined("there is no next item");
  } else if (name == "cycle" || name == "changed") {
    auto method = std::make_shared<CallableObject>();
    method->kind = CallableObject::Kind::kLoopMethod;
    method->id = name == "cycle" ? kCycle : kChanged;
    method->self = loop_value;
    method->name = std::string(name);
    *out = Value::FromObject(Value::Type::kCallable, std::move(method));
  } else {
    *out = Value::Undefined("'LoopContext object' has no attribute '" +
                            std::string(name) + "'");
  }
  (void)renderer;
  return true;
}

bool CallLoopMethod(Renderer& renderer,
                    int id,
                    const Value& loop_value,
                    CallArgs& args,
                    Value* out) {
  LoopObject* loop = loop_value.loop();
  if (!args.named.empty())
    return renderer.Fail("loop methods take no keyword arguments");
  if (id == kCycle) {
    if (args.positional.empty())
      return renderer.Fail("no items for cycling given");
    *out = args.positional[loop->index0 % args.positional.size()];
    return true;
  }
  Value current;
  if (!renderer.MakeList(std::move(args.positional), true, &current))
    return false;
  bool same = false;
  if (loop->has_changed_value &&
      !renderer.Equal(loop->changed_value, current, &same)) {
    return false;
  }
  bool changed = !same;
  if (changed) {
    loop->changed_value = std::move(current);
    loop->has_changed_value = true;
  }
  *out = Value(changed);
  return true;
}

bool ApplyTest(Renderer& renderer,
               std::string_view name,
               const Value& operand,
               CallArgs& args,
               bool* out) {
  return RunTest(renderer, name, operand, args, out);
}

bool ApplyFilter(Renderer& renderer,
                 std::string_view name,
                 const Value& operand,
                 CallArgs& args,
                 Value* out) {
  const std::string what = "filter '" + std::string(name) + "'";
  auto as_text = [&](std::string* text) {
    return renderer.ToString(operand, text);
  };
  auto no_args = [&]() {
    Params p(renderer, what, args, {});
    return p.ok();
  };
  std::string text;
  if (name == "length" || name == "count")
    return no_args() && Length(renderer, operand, out);
  if (name == "string" || name == "safe")
    return no_args() && as_text(&text) &&
           renderer.MakeString(std::move(text), out);
  if (name == "upper")
    return no_args() && as_text(&text) &&
           renderer.MakeString(unicode::Upper(text), out);
  if (name == "lower")
    return no_args() && as_text(&text) &&
           renderer.MakeString(unicode::Lower(text), out);
  if (name == "capitalize")
    return no_args() && as_text(&text) &&
           renderer.MakeString(unicode::Capitalize(text), out);
  if (name == "title")
    return no_args() && as_text(&text) &&
           renderer.MakeString(JinjaTitle(text), out);
  if (name == "trim") {
    if (!as_text(&text))
      return false;
    return StripMethod(renderer, what, text, args, true, true, out);
  }
  if (name == "replace") {
    Params p(renderer, what, args, {"old", "new", "count"});
    std::string old_text;
    std::string new_text;
    int64_t count = -1;
    if (!p.ok() || !as_text(&text) || !renderer.ToString(p.get(0), &old_text) ||
        !renderer.ToString(p.get(1), &new_text)) {
      return false;
    }
    if (p.has(2) && !p.get(2).is_none() &&
        !WantInt(renderer, p.get(2), "count", &count)) {
      return false;
    }
    return Replace(renderer, text, old_text, new_text, count, out);
  }
  if (name == "join") {
    Params p(renderer, what, args, {"d", "attribute"});
    if (!p.ok())
      return false;
    std::string separator;
    if (p.has(0) && !renderer.ToString(p.get(0), &separator))
      return false;
    ValueList items;
    if (!renderer.Iterate(operand, &items))
      return false;
    std::string result;
    for (size_t i = 0; i < items.size(); ++i) {
      Value item = items[i];
      if (p.has(1) && !p.get(1).is_none()) {
        std::string path;
        if (!renderer.ToString(p.get(1), &path) ||
            !LookupPath(renderer, items[i], path, &item)) {
          return false;
        }
      }
      std::string piece;
      if (!renderer.ToString(item, &piece))
        return false;
      if (i)
        result += separator;
      result += piece;
      if (!renderer.CheckStringSize(result.size()))
        return false;
    }
    return renderer.MakeString(std::move(result), out);
  }
  if (name == "default" || name == "d") {
    Params p(renderer, what, args, {"default_value", "boolean"});
    if (!p.ok())
      return false;
    bool use_default =
        operand.is_undefined() || (p.get(1).IsTruthy() && !operand.IsTruthy());
    *out = use_default ? p.get_or(0, Value(std::string())) : operand;
    return true;
  }
  if (name == "first" || name == "last") {
    if (!no_args())
      return false;
    ValueList items;
    if (!renderer.Iterate(operand, &items))
      return false;
    if (items.empty()) {
      *out = Value::Undefined(name == "first"
                                  ? "No first item, sequence was empty."
                                  : "No last item, sequence was empty.");
      return true;
    }
    *out = name == "first" ? items.front() : items.back();
    return true;
  }
  if (name == "list") {
    ValueList items;
    return no_args() && renderer.Iterate(operand, &items) &&
           renderer.MakeList(std::move(items), false, out);
  }
  if (name == "reverse") {
    if (!no_args())
      return false;
    if (operand.is_string()) {
      CodePoints cps = unicode::Decode(operand.str());
      std::reverse(cps.begin(), cps.end());
      return renderer.MakeString(unicode::Encode(cps), out);
    }
    ValueList items;
    if (!renderer.Iterate(operand, &items))
      return false;
    std::reverse(items.begin(), items.end());
    return renderer.MakeList(std::move(items), false, out);
  }
  if (name == "items") {
    if (!no_args())
      return false;
    if (operand.is_undefined())
      return renderer.MakeList({}, false, out);
    if (!operand.is_dict())
      return renderer.Fail("Can only get item pairs from a mapping.");
    CallArgs none;
    return CallMethod(renderer, kItems, operand, none, out);
  }
  if (name == "int")
    return IntFilter(renderer, operand, args, out);
  if (name == "float")
    return FloatFilter(renderer, operand, args, out);
  if (name == "abs") {
    if (!no_args())
      return false;
    if (operand.is_undefined())
      return renderer.FailUndefined(operand);
    if (operand.is_float()) {
      *out = Value(std::fabs(operand.float_value()));
      return true;
    }
    if (operand.is_number()) {
      int64_t i = operand.AsInt();
      if (i == std::numeric_limits<int64_t>::min())
        return renderer.Fail("integer overflow");
      *out = Value(i < 0 ? -i : i);
      return true;
    }
    return renderer.Fail("bad operand type for abs(): '" + TypeName(operand) +
                         "'");
  }
  if (name == "tojson")
    return ToJsonFilter(renderer, operand, args, out);
  if (name == "selectattr" || name == "rejectattr")
    return SelectFilter(renderer, operand, args, true, name == "selectattr",
                        out);
  if (name == "select" || name == "reject")
    return SelectFilter(renderer, operand, args, false, name == "select", out);
  if (name == "map")
    return MapFilter(renderer, operand, args, out);
  if (name == "sort")
    return SortFilter(renderer, operand, args, out);
  if (name == "unique")
    return UniqueFilter(renderer, operand, args, out);
  if (name == "indent") {
    Params p(renderer, what, args, {"width", "first", "blank"});
    return p.ok() && as_text(&text) &&
           Indent(renderer, text, p.get(0), p.get(1).IsTruthy(),
                  p.get(2).IsTruthy(), out);
  }
  if (name == "wordcount") {
    if (!no_args() || !as_text(&text))
      return false;
    int64_t words = 0;
    bool in_word = false;
    size_t pos = 0;
    while (pos < text.size()) {
      bool word = unicode::IsWordChar(unicode::DecodeNext(text, &pos));
      if (word && !in_word)
        ++words;
      in_word = word;
    }
    *out = Value(words);
    return true;
  }
  if (name == "format") {
    if (!as_text(&text))
      return false;
    if (!args.positional.empty() && !args.named.empty())
      return renderer.Fail(
          "can't handle positional and keyword arguments at "
          "the same time");
    Value values;
    if (!args.named.empty()) {
      ValuePairs pairs;
      for (auto& [key, value] : args.named)
        pairs.emplace_back(Value(key), std::move(value));
      if (!renderer.MakeDict(std::move(pairs), &values))
        return false;
    } else if (!renderer.MakeList(std::move(args.positional), true, &values)) {
      return false;
    }
    return PercentFormat(renderer, text, values, out);
  }
  return renderer.Fail("no filter named '" + std::string(name) + "'");
}

bool PercentFormat(Renderer& renderer,
                   const std::string& format,
                   const Value& values,
                   Value* out) {
  ValueList args;
  if (values.is_tuple())
    args = values.list();
  else
    args.push_back(values);
  const bool mapping = values.is_dict();
  size_t next = 0;
  bool used_mapping = false;
  std::string result;
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i++];
    if (c != '%') {
      result.push_back(c);
      continue;
    }
    if (i >= format.size())
      return renderer.Fail("incomplete format");
    const Value* arg = nullptr;
    if (format[i] == '(') {
      size_t close = format.find(')', i);
      if (close == std::string::npos || !mapping)
        return renderer.Fail("format requires a mapping");
      arg = values.Find(std::string_view(format).substr(i + 1, close - i - 1));
      if (!arg)
        return renderer.Fail("format key not found");
      used_mapping = true;
      i = close + 1;
    }
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool space = false;
    while (i < format.size() && std::string_view("-0+ #").find(format[i]) !=
                                    std::string_view::npos) {
      left |= format[i] == '-';
      zero |= format[i] == '0';
      plus |= format[i] == '+';
      space |= format[i] == ' ';
      ++i;
    }
    size_t width = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      width = std::min<size_t>(width * 10 + (format[i] - '0'), 4096);
      ++i;
    }
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      precision = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        precision = std::min(precision * 10 + (format[i] - '0'), 100);
        ++i;
      }
    }
    if (i >= format.size())
      return renderer.Fail("incomplete format");
    char type = format[i++];
    if (type == '%') {
      result.push_back('%');
      continue;
    }
    if (!arg) {
      if (mapping && args.size() == 1 && !values.is_tuple()) {
        // "%s" % {...} formats the mapping itself.
        arg = &args[0];
        next = 1;
      } else {
        if (next >= args.size())
          return renderer.Fail("not enough arguments for format string");
        arg = &args[next++];
      }
    }
    std::string piece;
    switch (type) {
      case 's':
      case 'r':
        if (!(type == 'r' ? renderer.Repr(*arg, &piece)
                          : renderer.ToString(*arg, &piece))) {
          return false;
        }
        if (precision >= 0) {
          piece = unicode::Encode(unicode::Decode(piece), 0,
                                  static_cast<size_t>(precision));
        }
        break;
      case 'd':
      case 'i':
      case 'x':
      case 'X':
      case 'f':
      case 'F':
      case 'e':
      case 'E': {
        if (arg->is_undefined())
          return renderer.FailUndefined(*arg);
        if (!arg->is_number()) {
          return renderer.Fail("%" + std::string(1, type) +
                               " format: a real number is required, not " +
                               TypeName(*arg));
        }
        char conversion_format[16];
        char buffer[512];
        std::string flags = std::string(plus ? "+" : "") + (space ? " " : "");
        if (type == 'd' || type == 'i' || type == 'x' || type == 'X') {
          double d = arg->AsDouble();
          int64_t v = arg->is_float()
                          ? (std::isfinite(d) && std::fabs(d) < 9.2e18
                                 ? static_cast<int64_t>(d)
                                 : 0)
                          : arg->AsInt();
          if (type == 'd' || type == 'i') {
            std::snprintf(conversion_format, sizeof(conversion_format),
                          "%%%slld", flags.c_str());
            std::snprintf(buffer, sizeof(buffer), conversion_format,
                          static_cast<long long>(v));
          } else {
            bool negative = v < 0;
            uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v)
                                          : static_cast<uint64_t>(v);
            std::snprintf(conversion_format, sizeof(conversion_format),
                          "%%ll%c", type);
            std::snprintf(buffer, sizeof(buffer), conversion_format,
                          static_cast<unsigned long long>(magnitude));
            piece = negative ? "-" : (plus ? "+" : "");
          }
        } else {
          std::snprintf(conversion_format, sizeof(conversion_format),
                        "%%%s.%d%c", flags.c_str(),
                        precision < 0 ? 6 : precision, type);
          std::snprintf(buffer, sizeof(buffer), conversion_format,
                        arg->AsDouble());
        }
        piece += buffer;
        break;
      }
      default:
        return renderer.Fail("unsupported format character '" +
                             std::string(1, type) + "'");
    }
    size_t length = unicode::Length(piece);
    if (length < width) {
      std::string pad(width - length,
                      zero && !left && type != 's' && type != 'r' ? '0' : ' ');
      if (left) {
        piece += pad;
      } else if (pad[0] == '0' && !piece.empty() &&
                 (piece[0] == '-' || piece[0] == '+' || piece[0] == ' ')) {
        piece = piece.substr(0, 1) + pad + piece.substr(1);
      } else {
        piece = pad + piece;
      }
    }
    result += piece;
    if (!renderer.CheckStringSize(result.size()))
      return false;
  }
  if (!used_mapping && !mapping && next < args.size())
    return renderer.Fail(
        "not all arguments converted during string formatting");
  return renderer.MakeString(std::move(result), out);
}

}  // namespace jinja::internal
