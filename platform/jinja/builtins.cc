/*
 * Implements the functions, methods, tests and filters that templates call. Names are looked up in
 * tables or compared in turn, arguments are bound through Params, and results go to `*out`. A
 * false return means that an error is already recorded on the Renderer and the caller must give up
 * as well; LookupGlobal, which has no Renderer, uses it for an unknown name. The Renderer also
 * meters the work, so loops charge for items and bytes and check growing strings. Callables made
 * here carry an id that CallGlobal, CallCyclerMethod or CallLoopMethod later switches on.
 */
#include "jinja/builtins.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "jinja/time_format.h"
#include "jinja/unicode.h"

namespace jinja::internal {

namespace {

// --- Argument binding ------------------------------------------------------

// Binds call arguments to named parameters, the host language's way.
class Params {
 public:
  // Positional arguments fill the slots in the order of `names`, then keywords fill them by name.
  // With names "sep" and "maxsplit", the call split(",", maxsplit=1) puts "," in slot 0 and 1 in
  // slot 1. Values are moved out of `args`, so the same arguments cannot be bound twice. On an
  // error the constructor returns early, which is why callers test ok() before they read a slot.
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
      const std::string& key = name;
      auto it = std::find_if(list.begin(), list.end(),
                             [&](const char* n) { return key == n; });
      if (it == list.end()) {
        ok_ =
            renderer.Fail(std::string(what) +
                          " got an unexpected keyword argument '" + name + "'");
        return;
      }
      size_t index = static_cast<size_t>(it - list.begin());
      // A slot that is already full was set by a positional argument or by an earlier keyword of
      // the same name.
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
  // A missing argument reads as an undefined value, so callers can test its type or truth without
  // calling has() first. The shared undefined value is allocated once and not freed, which keeps
  // the returned reference valid; a reference to a slot lasts only as long as this object.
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

// An undefined value goes to FailUndefined instead of getting the type message, so the two
// mistakes are reported differently. `*out` is written only on success.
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

// Booleans pass as integers, but floats do not, not even whole ones such as 2.0. `*out` is left
// alone on failure, and callers preload it with the default that applies when the argument was not
// given.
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
  // Code points vary in byte length, so the text has to be decoded from its start. If the first
  // code point takes two bytes, index 1 gives offset 2.
  size_t pos = 0;
  for (size_t i = 0; i < index && pos < text.size(); ++i)
    unicode::DecodeNext(text, &pos);
  return pos;
}

// A null `chars` stands for white space. An empty set is different: it matches nothing, so
// stripping with it leaves the text as it was.
bool InChars(const CodePoints* chars, uint32_t c) {
  if (!chars)
    return unicode::IsSpace(c);
  return std::find(chars->begin(), chars->end(), c) != chars->end();
}

// Works on code points, so a character of several bytes is removed whole or kept whole. The right
// pass stops at `begin`, so text made up only of strip characters gives an empty string instead of
// a negative range.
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

// Shared by the three strip methods and the trim filter. None counts as no argument and strips
// white space, while an undefined value that was passed explicitly fails in WantString.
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

// Splits at runs of white space when `sep_value` is undefined or None, otherwise at each exact
// occurrence of the separator. `maxsplit` bounds the cuts, not the parts, and a negative value
// means no bound. "a b c" with maxsplit 1 gives "a" and "b c" from the left, but "a b" and "c"
// from the right.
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
        // White space is skipped before a word is looked for, so no empty parts arise and blank
        // text gives an empty list.
        while (i < cps.size() && unicode::IsSpace(cps[i]))
          ++i;
        if (i >= cps.size())
          break;
        // At the limit the rest becomes one part as it stands, inner and trailing white space
        // included.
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
        // The mirror image of the loop above. Parts are found last to first and put in order by
        // the reversal afterwards; the rest kept at the limit retains its leading white space.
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
  // An empty separator would be found at the current position again and again without moving on,
  // so the loops below would not end.
  if (sep.empty())
    return renderer.Fail("empty separator");
  if (!from_right) {
    size_t start = 0;
    while (true) {
      // Reaching the limit is treated like finding no separator, which makes the remaining text
      // the last part. Neighbouring separators give empty parts: "a,,b" becomes "a", "" and "b".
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
      // The test of `end` keeps `end - sep.size()` from wrapping around when less than one
      // separator of text is left. Starting the search there makes a match end at or before `end`,
      // so it cannot overlap a part that was already taken.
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

// The characters at which Python's splitlines breaks, which are more than '\n' and '\r': a form
// feed or U+2028 ends a line too.
bool IsLineBreak(uint32_t c) {
  return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x1C ||
         c == 0x1D || c == 0x1E || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Takes "\r\n" as one break and gives no extra line for a break at the very end: "a\n" is one
// line, "a\n\n" is "a" and an empty line, and empty text has no lines. With `keep_ends` each line
// retains its own break.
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

// Replaces from the left, at most `count` times, or without limit when `count` is negative. The
// size is checked after each insertion instead of once at the end, so a short pattern with a long
// replacement stops early.
bool Replace(Renderer& renderer,
             const std::string& text,
             const std::string& old_text,
             const std::string& new_text,
             int64_t count,
             Value* out) {
  std::string result;
  int64_t done = 0;
  auto size_ok = [&]() { return renderer.CheckStringSize(result.size()); };
  // An empty pattern matches before each code point and once more at the end, so replacing it in
  // "ab" with "-" gives "-a-b-". The loop therefore inserts first and copies one code point
  // afterwards; with a count of 1 the result is "-ab".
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
    // Moving past the whole match keeps occurrences from overlapping: "aaa" contains "aa" once.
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
  // A negative start counts from the end of the text, as in Python, and stops at 0 when it reaches
  // too far back.
  if (start < 0)
    start = std::max<int64_t>(0, start + length);
  // A start past the end finds nothing, not even an empty `sub`. A start equal to the length is
  // allowed, and an empty `sub` is found there.
  if (start > length)
    return -1;
  size_t from = ByteOffsetOf(text, static_cast<size_t>(start));
  // The search runs on bytes, and the hit is turned back into code points below. The reverse
  // search takes the last occurrence in the whole text; if that one lies before `from`, so do all
  // the others, and the answer is -1.
  size_t found = reverse ? text.rfind(sub) : text.find(sub, from);
  if (found == std::string::npos || found < from)
    return -1;
  return static_cast<int64_t>(
      unicode::Length(std::string_view(text).substr(0, found)));
}

// A tuple is a set of alternatives and the first match decides, so candidates after it are not
// looked at, and an empty tuple gives false. A list is not unpacked and fails the string check.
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
    // The sizes are compared first because `text.size() - s.size()` would wrap around for an affix
    // longer than the text.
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

// Empty text gives false even though no character fails the predicate, as with Python's isdigit
// and its relatives.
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

// Python's islower/isupper: some character in the asked case, and none in
// the other case or in title case.
bool CaseIs(const std::string& text, bool upper) {
  bool any = false;
  size_t pos = 0;
  while (pos < text.size()) {
    uint32_t c = unicode::DecodeNext(text, &pos);
    if (unicode::IsTitle(c) ||
        (upper ? unicode::IsLower(c) : unicode::IsUpper(c))) {
      return false;
    }
    // Characters without case are passed over: "A1" is upper case, while "1" is neither upper nor
    // lower case.
    if (upper ? unicode::IsUpper(c) : unicode::IsLower(c))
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
    // A doubled brace stands for one literal brace. A single '}' outside a field closes nothing
    // and is an error.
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
    // The field ends at the first '}', so fields cannot be nested.
    size_t close = format.find('}', i + 1);
    if (close == std::string::npos)
      return renderer.Fail("single '{' encountered in format string");
    std::string field = format.substr(i + 1, close - i - 1);
    i = close + 1;
    char conversion = 0;
    size_t bang = field.find('!');
    if (bang != std::string::npos) {
      // The conversion must be one letter that directly follows '!' and ends the field. In "{0!r}"
      // the field is "0!r": the '!' is at index 1 and 1 + 2 equals the size 3. The resize below
      // then leaves "0".
      if (bang + 2 != field.size() ||
          (field[bang + 1] != 's' && field[bang + 1] != 'r')) {
        return renderer.Fail("unsupported format conversion");
      }
      conversion = field[bang + 1];
      field.resize(bang);
    }
    // ':' would begin a format specification, '.' an attribute and '[' an item. They are turned
    // down here because the lookup below would take them as part of a name.
    if (field.find_first_of(":.[") != std::string::npos)
      return renderer.Fail("format specifications are not supported");
    const Value* value = nullptr;
    if (field.empty()) {
      if (next_auto >= args.positional.size())
        return renderer.Fail("replacement index out of range");
      value = &args.positional[next_auto++];
    } else if (std::all_of(field.begin(), field.end(),
                           [](char d) { return d >= '0' && d <= '9'; })) {
      // Nine digits fit in an unsigned long on every platform, so std::stoul does not throw for a
      // long run of digits.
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
  // "1_000" gives "1000", while "_1", "1_" and "1__0" fail. `*ok` is only ever cleared, so the
  // caller has to set it to true beforehand; whether the rest are digits is for the caller to
  // check.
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

// Reads text the way Python's int() does: white space around it, one sign, a prefix that suits the
// base, and underscores between digits. Base 0 takes the base from the prefix, or 10 without one.
// "-0x1F" in base 16 loses its sign and prefix, then 1 gives 1 and F gives 1 * 16 + 15 = 31, so
// the result is -31. In base 10 the same text fails at the 'x'.
std::optional<int64_t> ParseInt(std::string_view text, int base) {
  std::string stripped = Strip(text, nullptr, true, true);
  std::string_view s = stripped;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  auto has_prefix = [&](char letter) {
    // Setting bit 0x20 turns an upper case ASCII letter into lower case, so "0X" and "0x" both
    // match.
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
  // This has to follow the choice of a base for 0, which lies outside the range itself. A larger
  // base would run out of letters for its digits.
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
    // Letters count from 10 upwards in either case, so a digit can be too large for its base, such
    // as 8 in base 8 or 'a' in base 10.
    if (v >= base)
      return std::nullopt;
    // Tests before the multiplication that `value * base + v` still fits in int64_t. With base 10
    // and value 922337203685477580, a 7 fits, since the bound is that same number, but for an 8
    // the bound is one lower and the parse fails.
    if (value >
        (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - v) /
            base) {
      return std::nullopt;
    }
    value = value * base + v;
  }
  // The magnitude is at most the largest int64_t, so the negation cannot overflow.
  int64_t result = static_cast<int64_t>(value);
  return negative ? -result : result;
}

// The text is lowered first, so "Infinity", "NaN" and "1E5" are recognised in any case. White
// space, the sign and the words for non-finite numbers are dealt with here; std::from_chars sees
// only decimal notation.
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
    // std::from_chars has spellings of its own for infinities and NaNs. Admitting only these
    // characters keeps such forms out.
    for (char d : digits) {
      if (!((d >= '0' && d <= '9') || d == '.' || d == 'e' || d == '+' ||
            d == '-')) {
        return std::nullopt;
      }
    }
    auto result =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Stopping early means that only the front was a number: "1.2.3" is read up to "1.2" and then
    // rejected.
    if (result.ptr != digits.data() + digits.size())
      return std::nullopt;
    // std::from_chars leaves `value` unset when the number is out of range, so the exponent tells
    // which way it went: "1e-999" becomes 0 and "1e999" infinity.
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
  // Puts each element on a line of its own. It is separate from `indent` because an indent of no
  // characters still breaks the lines.
  bool pretty = false;
  std::string indent;
  std::string item_separator = ", ";
  std::string key_separator = ": ";
};

// Goes through the text by code points, since an escape stands for a character and not for a byte.
// Without `ensure_ascii`, only quotes, backslashes and characters below 0x20 are escaped.
void JsonString(const std::string& text, bool ensure_ascii, std::string* out) {
  out->push_back('"');
  size_t pos = 0;
  while (pos < text.size()) {
    uint32_t c = unicode::DecodeNext(text, &pos);
    // `continue` inside the switch belongs to the while loop, so characters with a short escape
    // skip the general code below.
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
      // An escape holds 16 bits, so a code point above 0xFFFF is written as a surrogate pair. For
      // U+1F600, `v` is 0xF600, whose upper bits give D83D and whose lower ten bits give DE00.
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

// JSON has no notation for NaN and infinities; these are the words that Python's json module
// writes.
std::string JsonFloat(double d) {
  if (std::isnan(d))
    return "NaN";
  if (std::isinf(d))
    return d < 0 ? "-Infinity" : "Infinity";
  return unicode::FormatFloat(d);
}

// Appends to `*out` and calls itself for the elements. `depth` is both the guard against deep
// nesting and the level of indentation, so the first call must pass 0. The size is checked on
// entry, which lets each element see what the ones before it have written.
bool ToJson(Renderer& renderer,
            const Value& value,
            const JsonOptions& options,
            int depth,
            std::string* out) {
  if (depth > renderer.limits().max_value_nesting)
    return renderer.Fail("lists and mappings nest too deeply for JSON");
  if (!renderer.CheckStringSize(out->size()))
    return false;
  // Adds nothing unless `pretty` is set, so the compact and the indented layout share the code
  // below.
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
      // Handled apart so that an empty container stays on one line in the indented layout as well.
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
      // All names are made before anything is written, because keys of several types become
      // strings here and the sort works on those strings. The pointers lead into the dict held by
      // `value`, which must stay unchanged until the loop below is done.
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
        // Compares the written names, so the integer keys 9 and 10 come out as "10", then "9". The
        // stable sort leaves keys with equal names, such as 1 and "1", in the order of the dict.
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
    // Undefined values end up here too, so they are an error instead of turning into null.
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
  // Merges runs of width 1, 2, 4 and so on from the bottom up. Only indexes into `keys` are moved,
  // so the caller fills `*order` with 0 to n - 1 beforehand and gathers its items by the result.
  std::vector<size_t>& a = *order;
  std::vector<size_t> buffer(a.size());
  for (size_t width = 1; width < a.size(); width *= 2) {
    for (size_t lo = 0; lo < a.size(); lo += 2 * width) {
      // Both ends are clamped to the size. With five elements and width 2, the last pair has lo 4,
      // mid 5 and hi 5: the right run is empty and the left one is simply copied.
      size_t mid = std::min(lo + width, a.size());
      size_t hi = std::min(lo + 2 * width, a.size());
      size_t i = lo;
      size_t j = mid;
      size_t k = lo;
      while (i < mid && j < hi) {
        int c;
        // Compares the right key with the left one. On a tie `c` is 0 and the left element goes
        // first, with `reverse` as well, so equal items keep their input order in both directions.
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
    // `a` refers to `*order`, so after the swap the merged runs are the input of the next pass
    // and, after the last pass, the result.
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
  // Each part is looked up on the result of the part before it: "a.b.0" fetches "a" from the item,
  // "b" from that and index 0 from that.
  Value current = item;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    std::string part = path.substr(
        start, dot == std::string::npos ? std::string::npos : dot - start);
    Value key;
    // A part made up only of digits becomes an integer, so it can index a list. If it is too long
    // for int64_t it stays a string.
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
  // The item itself is the key unless `attribute` is a string or an integer, so callers pass an
  // undefined value to sort by the items.
  Value key = item;
  if (attribute.is_string()) {
    std::string path = attribute.str();
    // "a,b" sorts by a, then b.
    if (path.find(',') != std::string::npos) {
      // The parts are collected in a list that serves as one key. Lower case is applied to each
      // string part separately, since the key as a whole is no string.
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
    // An integer attribute picks the item's element at that index, with no path to take apart.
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

enum GlobalId {
  // LookupGlobal stores these values in the `id` of a callable, and CallGlobal switches on them.
  kRange,
  kNamespace,
  kDictGlobal,
  kRaiseException,
  kStrftimeNow,
  kCyclerGlobal,
  kJoinerGlobal,
};

// One row of the tables that FindNamed searches. The id is a plain int so that the enums for
// globals and for methods can share the type.
struct NamedId {
  const char* name;
  int id;
};

// Maps names in templates to ids. A new global needs a row here and a case in CallGlobal.
constexpr NamedId kGlobals[] = {
    {"range", kRange},
    {"namespace", kNamespace},
    {"dict", kDictGlobal},
    {"raise_exception", kRaiseException},
    {"strftime_now", kStrftimeNow},
    {"cycler", kCyclerGlobal},
    {"joiner", kJoinerGlobal},
};

// Builds the whole range as a list at once instead of counting lazily, so its length is checked
// against a limit before memory is reserved.
bool Range(Renderer& renderer, CallArgs& args, Value* out) {
  if (!args.named.empty())
    return renderer.Fail("range() takes no keyword arguments");
  if (args.positional.empty() || args.positional.size() > 3) {
    return renderer.Fail("range expected 1 to 3 arguments, got " +
                         std::to_string(args.positional.size()));
  }
  // A single argument is the stop, not the start. range(2, 9, 3) has the span (9 - 2) / 3 = 2.33,
  // which rounds up to 3 items: 2, 5 and 8.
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
  // Must come before the division by `step` below.
  if (step == 0)
    return renderer.Fail("range() arg 3 must not be zero");
  // Count in floating point first so that huge bounds cannot overflow.
  double span = (static_cast<double>(stop) - static_cast<double>(start)) /
                static_cast<double>(step);
  // The span is negative when the step leads away from the stop, and zero when start and stop are
  // equal. Either way the range is empty, as for range(5, 0), where it is -5.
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

// FindMethod chooses the table by the type of the value, so one name can have several ids: "count"
// is kCount on a string but kListCount on a list.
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

// The ids in the tables are enumerators that start at 0, so -1 cannot be mistaken for one of them.
template <size_t N>
int FindNamed(const NamedId (&table)[N], std::string_view name) {
  for (const NamedId& entry : table) {
    if (name == entry.name)
      return entry.id;
  }
  return -1;
}

// Binds against an empty list of names, so one argument of either kind is enough for an error.
bool NoArgs(Renderer& renderer, std::string_view what, CallArgs& args) {
  Params p(renderer, what, args, {});
  return p.ok();
}

// Charges for the whole text before the switch, since the methods read through it. Methods without
// parameters still call NoArgs, so that stray arguments fail instead of being ignored.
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
      // An omitted separator arrives in Split as an undefined value, which selects splitting at
      // white space.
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
      // A missing `old` or `new` reads as undefined and is reported by WantString. Only `count` is
      // optional, and -1 means to replace all occurrences.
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
      // These methods share their parameters. They differ in direction and in how they report a
      // miss: find and rfind return -1, while index and rindex fail.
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
        // A start past the end leaves an empty tail, because ByteOffsetOf stops at the end of the
        // text.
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
      // The text is the separator and the argument holds the pieces. Unlike the join filter, this
      // converts nothing: an item that is no string is an error that names its position.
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
    // The answer is stored first, but the return value comes from NoArgs, so a call with arguments
    // fails all the same. The other character tests below follow the same pattern.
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
      // Without a match the text comes back unchanged. The prefix comparison is clipped to the
      // text, so a longer affix differs; the suffix needs its own size test because of the
      // subtraction.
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
      // CPython keeps one shared object for each integer from -5 to 256. Outside that range two
      // equal integers count as different objects: 256 is the same as 256, but 257 is not the same
      // as 257.
      return a.int_value() == b.int_value() && a.int_value() >= -5 &&
             a.int_value() <= 256;
    case Value::Type::kFloat:
      // Two floats are not regarded as the same object, even when they are equal.
      return false;
    default:
      return a.object() == b.object();
  }
}

// Python's remainder takes the sign of the divisor, while C++ follows the dividend. For -7 and 3,
// C++ gives -1, and adding the divisor makes it 2. `*is_zero` is reported separately because a
// float remainder such as 0.5 turns into 0 in `*remainder`.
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
  // The smallest int64_t modulo -1 overflows in C++, so this divisor is answered without dividing.
  // The remainder is 0 for every integer.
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

// The names `is filter` and `is test` know: every filter and test this
// engine applies.
constexpr const char* kFilterNames[] = {
    "abs",       "attr",       "batch",    "capitalize", "center", "count",
    "d",         "default",    "dictsort", "first",      "float",  "format",
    "groupby",   "indent",     "int",      "items",      "join",   "last",
    "length",    "list",       "lower",    "map",        "max",    "min",
    "reject",    "rejectattr", "replace",  "reverse",    "round",  "safe",
    "select",    "selectattr", "slice",    "sort",       "string", "sum",
    "title",     "tojson",     "trim",     "truncate",   "unique", "upper",
    "wordcount", "wordwrap",
};
// RunTest compares names itself and does not read this table. A test added there needs an entry
// here as well, or `is test` denies that it exists.
constexpr const char* kTestNames[] = {
    "!=",        "<",        "<=",       "==",          ">",    ">=",
    "boolean",   "callable", "defined",  "divisibleby", "eq",   "equalto",
    "even",      "false",    "filter",   "float",       "ge",   "greaterthan",
    "gt",        "in",       "integer",  "iterable",    "le",   "lessthan",
    "lower",     "lt",       "mapping",  "ne",          "none", "number",
    "odd",       "sameas",   "sequence", "string",      "test", "true",
    "undefined", "upper",
};

// A value that is no string cannot be a name, which gives false rather than an error.
template <size_t N>
bool NameIn(const char* const (&names)[N], const Value& value) {
  if (!value.is_string())
    return false;
  return std::any_of(std::begin(names), std::end(names),
                     [&](const char* n) { return value.str() == n; });
}

// The return value says whether the test could be run, `*out` what it found. `return no_arg()`
// thus fails a test with surplus arguments even though `*out` is already set. Binding moves values
// out of `args`, so a caller that tests several items needs fresh arguments for each.
bool RunTest(Renderer& renderer,
             std::string_view name,
             const Value& value,
             CallArgs& args,
             bool* out) {
  // A missing argument is no error here; it reaches the test as an undefined value.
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
    // An undefined value can be called (to fail), as in the reference.
    *out = value.is_undefined() ||
           (value.is_callable() &&
            value.callable()->kind != CallableObject::Kind::kCycler);
    return no_arg();
  }
  if (name == "filter" || name == "test") {
    *out = name == "filter" ? NameIn(kFilterNames, value)
                            : NameIn(kTestNames, value);
    return no_arg();
  }
  if (name == "lower" || name == "upper") {
    // The test looks at the value's text form, so values that are no strings are converted first.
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
    // The tested value is the element and the argument the container, as in `2 is in [1, 2]`.
    bool found;
    if (!renderer.Contains(container, value, &found))
      return false;
    *out = found;
    return true;
  }
  // One comparison serves both groups of names, because the result is whether `equal` matches
  // `eq`. For `1 is ne 2` both are false, so the test holds.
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
  // One ordering test: its names, with null in unused places, and a code for the results of
  // Compare that satisfy it.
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
      // Null places must be skipped before the comparison, which would otherwise read through the
      // null pointer.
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
  // Puts the indentation, a given string or a number of spaces, before each line after the first.
  // The first line gets it only with `first` and empty lines only with `blank`. With a width of 2,
  // "a\n\nb" becomes "a\n\n  b".
  std::string indentation;
  if (width.is_string()) {
    indentation = width.str();
  } else {
    int64_t count = 4;
    if (!width.is_undefined() && !WantInt(renderer, width, "width", &count))
      return false;
    // Zero and negative widths leave the indentation empty. Others are checked before that many
    // spaces are allocated.
    if (count > 0) {
      if (!renderer.CheckStringSize(static_cast<size_t>(count)))
        return false;
      indentation.assign(static_cast<size_t>(count), ' ');
    }
  }
  // The added break lets a newline at the end of the input count as one more empty line, which
  // SplitLines would otherwise drop. "a\n" therefore keeps its newline.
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

// The title filter: the text split at runs of white space and "-({[<", each
// word's first character upper case and the rest of the word lower case (as
// a string of its own, which matters for the final sigma).
std::string JinjaTitle(const std::string& text) {
  auto is_separator = [](uint32_t c) {
    return c == '-' || c == '(' || c == '{' || c == '[' || c == '<' ||
           unicode::IsSpace(c);
  };
  std::string result;
  size_t pos = 0;
  // Separators are copied as they are, and each other character met here starts a word: "foo-bar
  // BAZ" becomes "Foo-Bar Baz".
  while (pos < text.size()) {
    uint32_t c = unicode::DecodeNext(text, &pos);
    if (is_separator(c)) {
      unicode::Append(&result, c);
      continue;
    }
    unicode::AppendUpper(&result, c);
    size_t rest = pos;
    size_t end = pos;
    // Decodes ahead with a copy of the position, so that the separator is left for the outer loop
    // to copy.
    while (end < text.size()) {
      size_t next = end;
      if (is_separator(unicode::DecodeNext(text, &next)))
        break;
      end = next;
    }
    result += unicode::Lower(std::string_view(text).substr(rest, end - rest));
    pos = end;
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
  // By attribute, the first positional argument is the path, the next the test and the rest its
  // arguments: selectattr("n", "gt", 3) looks up n and runs `gt` with 3. Without a test the truth
  // of the value decides. The items themselves are kept, not the attributes they were judged by.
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
      // RunTest moves values out of its arguments, so each item gets a fresh copy. Sharing one
      // would leave the test without its argument from the second item on.
      CallArgs test_args;
      test_args.positional.assign(positional.begin() + next, positional.end());
      test_args.named = args.named;
      if (!RunTest(renderer, test, subject, test_args, &match))
        return false;
    }
    // `keep_matches` is false for the reject filters, which keep the items that did not match.
    if (match == keep_matches)
      kept.push_back(item);
  }
  return renderer.MakeList(std::move(kept), false, out);
}

// Has two forms. With the keyword `attribute` it looks up a path on each item; otherwise the first
// positional argument names a filter, which ApplyFilter runs on each item.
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
      // The default stands in only for an undefined attribute. One that is None stays None.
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
    // The filter consumes its arguments, so they are copied for each item, without the filter's
    // own name: map("replace", "a", "b") hands on "a" and "b".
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
      // Counting code points means reading the whole text, hence the charge. Containers know their
      // size.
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

// Text that is no number, and values of other types such as lists or None, give the default. An
// undefined operand is an error all the same.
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
      // A cast from double is undefined outside the range of int64_t, which ends near 9.22e18. The
      // bound stays just below that, and NaN and infinities are caught by std::isfinite.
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
      // The text is tried as an integer first, because a double holds only 53 bits and would round
      // large values. Text such as "3.7" fails here and is then read as a float and cut to 3.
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

// Follows the same rule as IntFilter: unreadable text and other types give the default, while
// undefined fails. The words for infinity and NaN are accepted as numbers.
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

// Translates the arguments into JsonOptions and leaves the writing to ToJson. Options that are
// omitted or None keep the defaults of that struct.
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
    // An indent of 0 or less still breaks lines, only without spaces, and more than 64 is cut to
    // 64, which bounds what each line can add.
    options.pretty = true;
    int64_t count = std::clamp<int64_t>(indent.AsInt(), 0, 64);
    options.indent.assign(static_cast<size_t>(count), ' ');
  } else if (!indent.is_undefined() && !indent.is_none()) {
    return renderer.Fail("indent must be an integer or a string");
  }
  // In the indented layout a line break follows each comma, so the usual space would trail at the
  // end of the line. This comes before `separators` is read so that separators given by the
  // template win.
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

// Computes one key for each item, sorts indexes by the keys and then gathers the items in that
// order. A key is thus computed once, however often it is compared.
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

bool DictSortFilter(Renderer& renderer,
                    const Value& operand,
                    CallArgs& args,
                    Value* out) {
  Params p(renderer, "dictsort", args, {"case_sensitive", "by", "reverse"});
  if (!p.ok())
    return false;
  // Which part of an entry is sorted by: 0 for the key, 1 for the value.
  size_t position = 0;
  if (p.has(1)) {
    const Value& by = p.get(1);
    if (by.is_string() && by.str() == "value") {
      position = 1;
    } else if (!by.is_string() || by.str() != "key") {
      return renderer.Fail("You can only sort by either 'key' or 'value'");
    }
  }
  if (operand.is_undefined())
    return renderer.FailUndefined(operand);
  if (!operand.is_dict()) {
    return renderer.Fail("'" + TypeName(operand) +
                         "' object has no attribute 'items'");
  }
  const ValuePairs& pairs = operand.dict();
  const bool case_sensitive = p.get(0).IsTruthy();
  ValueList keys;
  keys.reserve(pairs.size());
  for (const auto& pair : pairs) {
    Value key;
    // The undefined attribute makes SortKey use the value it is given as the key, with strings
    // lowered unless the case matters.
    if (!SortKey(renderer, position ? pair.second : pair.first, Value(),
                 case_sensitive, &key)) {
      return false;
    }
    keys.push_back(std::move(key));
  }
  std::vector<size_t> order(pairs.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  if (!StableSort(renderer, &order, keys, p.get(2).IsTruthy()))
    return false;
  ValueList sorted;
  sorted.reserve(pairs.size());
  for (size_t index : order) {
    Value pair;
    // The flag asks for a tuple, so each entry comes out as a (key, value) pair in a list.
    if (!renderer.MakeList({pairs[index].first, pairs[index].second}, true,
                           &pair)) {
      return false;
    }
    sorted.push_back(std::move(pair));
  }
  return renderer.MakeList(std::move(sorted), false, out);
}

// Keeps the first item for each key, in input order. Strings that differ only in case have the
// same key unless `case_sensitive` is set, so "a" and "A" give only "a".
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
    // The key is compared with the keys seen so far until one matches, so the work can grow with
    // the square of the number of distinct items. Equals reports its effort through `cost`, which
    // is charged afterwards.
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

// --- More filters ----------------------------------------------------------

// Fails unless `count` more items fit in the render's work budget, before
// anything that size is allocated.
bool CheckItemCount(Renderer& renderer, uint64_t count) {
  // Dividing the limit avoids multiplying the count, which could overflow for a huge one and slip
  // past the test.
  if (count > renderer.limits().max_work / Renderer::kUnitsPerItem)
    return renderer.Fail("the result would exceed the sandbox's limits");
  return renderer.ChargeItems(static_cast<size_t>(count));
}

// Cuts the items into lists of `linecount` and fills up the last one when `fill_with` is given and
// not None. The items 1 to 5 in batches of 3, filled with 0, give [1, 2, 3] and [4, 5, 0].
bool BatchFilter(Renderer& renderer,
                 const Value& operand,
                 CallArgs& args,
                 Value* out) {
  Params p(renderer, "batch", args, {"linecount", "fill_with"});
  if (!p.ok())
    return false;
  if (!p.has(0))
    return renderer.Fail("batch() missing required argument 'linecount'");
  // A count that is no integer never matches a batch's size, as in the
  // host language; padding up to it is an error.
  const Value& linecount = p.get(0);
  // -1 marks a count that no batch can reach, which leaves all items in a single batch. A whole
  // float such as 3.0 counts as 3.
  int64_t count = -1;
  const bool integral =
      linecount.is_int() || linecount.is_bool() ||
      (linecount.is_float() &&
       std::trunc(linecount.float_value()) == linecount.float_value() &&
       std::fabs(linecount.float_value()) < 9e18);
  if (integral)
    count = linecount.is_float() ? static_cast<int64_t>(linecount.float_value())
                                 : linecount.AsInt();
  ValueList items;
  if (!renderer.Iterate(operand, &items))
    return false;
  ValueList batches;
  ValueList current;
  for (Value& item : items) {
    // A full batch is closed only when another item arrives, so the last batch, full or not, is
    // left for the filling step below. A count of 0 matches once, before the first item, and gives
    // an empty batch followed by one with all the items.
    if (count >= 0 && current.size() == static_cast<uint64_t>(count)) {
      Value batch;
      if (!renderer.MakeList(std::move(current), false, &batch))
        return false;
      batches.push_back(std::move(batch));
      // The contents of a moved-from list are not relied on, so it is emptied before it is used
      // again.
      current.clear();
    }
    current.push_back(std::move(item));
  }
  if (!current.empty()) {
    const Value& fill = p.get(1);
    // Padding repeats the fill value by a count, which the host language allows only with an
    // integer, so even 3.0 fails. A float count that the last batch already reaches needs no
    // padding and passes.
    if (p.has(1) && !fill.is_none() && (!integral || linecount.is_float()) &&
        !(linecount.is_float() &&
          static_cast<double>(current.size()) >= linecount.float_value())) {
      return renderer.Fail("batch: cannot pad a batch to " +
                           TypeName(linecount) + " items");
    }
    if (p.has(1) && !fill.is_none() && count > 0 &&
        static_cast<uint64_t>(count) > current.size()) {
      // The count comes from the template, so the number of missing items is checked before they
      // are inserted.
      uint64_t missing = static_cast<uint64_t>(count) - current.size();
      if (!CheckItemCount(renderer, missing))
        return false;
      current.insert(current.end(), static_cast<size_t>(missing), fill);
    }
    Value batch;
    if (!renderer.MakeList(std::move(current), false, &batch))
      return false;
    batches.push_back(std::move(batch));
  }
  return renderer.MakeList(std::move(batches), false, out);
}

// Spreads the items over a given number of lists, the first ones taking one more when they do not
// divide evenly. Seven items in 3 slices have per_slice 2 and with_extra 1, so the sizes are 3, 2
// and 2. A fill value brings the two shorter slices to 3.
bool SliceFilter(Renderer& renderer,
                 const Value& operand,
                 CallArgs& args,
                 Value* out) {
  Params p(renderer, "slice", args, {"slices", "fill_with"});
  if (!p.ok())
    return false;
  if (!p.has(0))
    return renderer.Fail("slice() missing required argument 'slices'");
  int64_t slices;
  if (!WantInt(renderer, p.get(0), "slices", &slices))
    return false;
  ValueList items;
  if (!renderer.Iterate(operand, &items))
    return false;
  if (slices == 0)
    return renderer.Fail("integer division or modulo by zero");
  if (slices < 0)
    return renderer.MakeList({}, false, out);
  // Slices beyond the number of items are still made, as empty lists, so the count alone can be
  // expensive and is checked before the loop.
  if (!CheckItemCount(renderer, static_cast<uint64_t>(slices)))
    return false;
  const int64_t length = static_cast<int64_t>(items.size());
  const int64_t per_slice = length / slices;
  const int64_t with_extra = length % slices;
  const bool fill = p.has(1) && !p.get(1).is_none();
  ValueList result;
  int64_t offset = 0;
  for (int64_t i = 0; i < slices; ++i) {
    // `offset` counts the extra items handed out so far. It grows between `start` and `end`, which
    // is what makes a slice one longer: with seven items in 3 slices, slice 0 runs from 0 to 3 and
    // slice 1 from 3 to 5.
    int64_t start = offset + i * per_slice;
    if (i < with_extra)
      ++offset;
    int64_t end = offset + (i + 1) * per_slice;
    ValueList part(items.begin() + start, items.begin() + end);
    if (fill && i >= with_extra)
      part.push_back(p.get(1));
    Value slice;
    if (!renderer.MakeList(std::move(part), false, &slice))
      return false;
    result.push_back(std::move(slice));
  }
  return renderer.MakeList(std::move(result), false, out);
}

// Widths are counted in code points, not bytes. Text that already fills the width comes back
// unchanged, which also covers negative widths.
bool CenterFilter(Renderer& renderer,
                  const std::string& text,
                  CallArgs& args,
                  Value* out) {
  Params p(renderer, "center", args, {"width"});
  if (!p.ok())
    return false;
  int64_t width = 80;
  if (p.has(0) && !WantInt(renderer, p.get(0), "width", &width))
    return false;
  const int64_t length = static_cast<int64_t>(unicode::Length(text));
  if (width <= length)
    return renderer.MakeString(text, out);
  const uint64_t margin = static_cast<uint64_t>(width - length);
  // The margin is tested on its own first, so that the cast and the addition in the second test
  // cannot wrap around for a huge width.
  if (margin > renderer.limits().max_output_bytes ||
      !renderer.CheckStringSize(text.size() + static_cast<size_t>(margin))) {
    return renderer.Fail("center: the width exceeds the output size limit");
  }
  // Python's rule for an odd margin: the spare space goes to the left only when the width is odd
  // too. "ab" in width 5 has margin 3 and gets 2 on the left; "a" in width 4 also has margin 3 but
  // gets 1.
  const uint64_t left =
      margin / 2 + (margin & static_cast<uint64_t>(width) & 1);
  std::string result(static_cast<size_t>(left), ' ');
  result += text;
  result.append(static_cast<size_t>(margin - left), ' ');
  return renderer.MakeString(std::move(result), out);
}

// `length` includes the end marker. With length 9 and leeway 0, "foo bar baz qux" is longer than
// 9, so 9 - 3 = 6 code points are kept, "foo ba"; going back to the last space leaves "foo", and
// the result is "foo...".
bool TruncateFilter(Renderer& renderer,
                    const Value& operand,
                    const std::string& text,
                    CallArgs& args,
                    Value* out) {
  Params p(renderer, "truncate", args,
           {"length", "killwords", "end", "leeway"});
  if (!p.ok())
    return false;
  int64_t length = 255;
  int64_t leeway = 5;
  std::string end = "...";
  if ((p.has(0) && !WantInt(renderer, p.get(0), "length", &length)) ||
      (p.has(2) && !WantString(renderer, p.get(2), "end", &end)) ||
      (p.has(3) && !p.get(3).is_none() &&
       !WantInt(renderer, p.get(3), "leeway", &leeway))) {
    return false;
  }
  const int64_t end_length = static_cast<int64_t>(unicode::Length(end));
  // Makes sure that `length - end_length` further down is not negative.
  if (length < end_length) {
    return renderer.Fail("expected length >= " + std::to_string(end_length) +
                         ", got " + std::to_string(length));
  }
  if (leeway < 0)
    return renderer.Fail("expected leeway >= 0, got " + std::to_string(leeway));
  uint64_t text_length;
  if (operand.is_string()) {
    text_length = unicode::Length(text);
  } else if (operand.is_undefined()) {
    text_length = 0;
  } else if (operand.is_sequence()) {
    text_length = operand.list().size();
  } else if (operand.is_dict()) {
    text_length = operand.dict().size();
  } else {
    return renderer.Fail("object of type '" + TypeName(operand) +
                         "' has no len()");
  }
  // The first test keeps `length + leeway` from overflowing. A sum that large is beyond the length
  // of any value, so the operand counts as short enough and is returned as it is.
  if (length > std::numeric_limits<int64_t>::max() - leeway ||
      text_length <= static_cast<uint64_t>(length + leeway)) {
    *out = operand;
    return true;
  }
  if (!operand.is_string()) {
    return renderer.Fail("cannot truncate a " + TypeName(operand) +
                         ": it is no text");
  }
  std::string kept = text.substr(
      0, ByteOffsetOf(text, static_cast<size_t>(length - end_length)));
  // Unless `killwords` is set, the cut moves back to the last space, so no word is left in part.
  // Text without a space in the kept part is cut inside the word.
  if (!p.get(1).IsTruthy()) {
    size_t space = kept.rfind(' ');
    if (space != std::string::npos)
      kept.resize(space);
  }
  return renderer.MakeString(kept + end, out);
}

// The host language's text wrapper, as the wordwrap filter sets it up: no
// tab expansion, whitespace kept, the white space at line ends dropped.
class TextWrapper {
 public:
  TextWrapper(size_t width, bool break_long_words, bool break_on_hyphens)
      : width_(width),
        break_long_words_(break_long_words),
        break_on_hyphens_(break_on_hyphens) {}

  // The chunks are reversed so that the next one is at the back, where it is removed without
  // moving the others. Each round fills one line with whole chunks up to the width and then deals
  // with a chunk that is too long for any line.
  std::vector<std::string> Wrap(const CodePoints& text) const {
    std::vector<CodePoints> chunks = Split(text);
    std::reverse(chunks.begin(), chunks.end());
    std::vector<std::string> lines;
    while (!chunks.empty()) {
      std::vector<CodePoints> line;
      size_t length = 0;
      // White space at the start of a line is dropped, except on the first line, where it is
      // indentation. This may take the last chunk, so the code below tests for emptiness again.
      if (IsBlank(chunks.back()) && !lines.empty())
        chunks.pop_back();
      while (!chunks.empty() && length + chunks.back().size() <= width_) {
        length += chunks.back().size();
        line.push_back(std::move(chunks.back()));
        chunks.pop_back();
      }
      // Applies only to a chunk wider than a full line. One that merely does not fit in the rest
      // of this line waits for the next round.
      if (!chunks.empty() && chunks.back().size() > width_)
        HandleLongWord(&chunks, &line, length);
      // A run of ASCII white space is a single chunk, so one removal clears it from the end of the
      // line.
      if (!line.empty() && IsBlank(line.back()))
        line.pop_back();
      // A line on which nothing but white space stood is empty by now and is left out.
      if (!line.empty()) {
        std::string joined;
        for (const CodePoints& piece : line)
          joined += unicode::Encode(piece);
        lines.push_back(std::move(joined));
      }
    }
    return lines;
  }

 private:
  // Only these ASCII characters separate chunks, as in Python's textwrap. Other spaces, such as
  // U+00A0, stay inside the words around them.
  static bool IsWhitespace(uint32_t c) {
    return c == '\t' || c == '\n' || c == 0x0B || c == 0x0C || c == '\r' ||
           c == ' ';
  }
  static bool IsWord(uint32_t c) { return unicode::IsWordChar(c); }
  // Digits are left out, so a hyphen between numbers, as in "10-20", is no place to break.
  static bool IsLetter(uint32_t c) {
    return unicode::IsWordChar(c) && !unicode::IsDecimal(c);
  }
  // What may stand directly before a dash written as several hyphens: word characters and
  // punctuation that can end a word.
  static bool IsWordPunct(uint32_t c) {
    return IsWord(c) || c == '!' || c == '"' || c == '\'' || c == '&' ||
           c == '.' || c == ',' || c == '?';
  }
  static bool IsBlank(const CodePoints& chunk) {
    return std::all_of(chunk.begin(), chunk.end(),
                       [](uint32_t c) { return unicode::IsSpace(c); });
  }

  // Two or more hyphens at `i` followed by a word character; the end of
  // the hyphens, or 0.
  static size_t DashRunEnd(const CodePoints& t, size_t i) {
    size_t j = i;
    while (j < t.size() && t[j] == '-')
      ++j;
    // For "a--b" at index 1 the answer is 3, for "a-b" it is 0. Since the run has at least two
    // hyphens its end is never 0, so 0 can mean that there is none.
    return j - i >= 2 && j < t.size() && IsWord(t[j]) ? j : 0;
  }

  // Cuts the text into pieces between which a line may break; put together again, they give the
  // text. "well-known fact" becomes "well-", "known", " " and "fact", or three chunks when hyphens
  // are no break points. Each round takes at least one character, so the loop ends.
  std::vector<CodePoints> Split(const CodePoints& t) const {
    std::vector<CodePoints> chunks;
    size_t i = 0;
    while (i < t.size()) {
      size_t end = i;
      if (IsWhitespace(t[i])) {
        while (end < t.size() && IsWhitespace(t[end]))
          ++end;
      } else if (!break_on_hyphens_) {
        while (end < t.size() && !IsWhitespace(t[end]))
          ++end;
      } else if (i > 0 && IsWordPunct(t[i - 1]) && DashRunEnd(t, i)) {
        // A run of hyphens between words is a chunk of its own: "word--next" gives "word", "--"
        // and "next".
        end = DashRunEnd(t, i);
      } else {
        // The shortest run of non-space characters that ends a word, a
        // hyphenated part or the text before an em-dash.
        end = i + 1;
        while (true) {
          const size_t q = end;
          if (q < t.size() && t[q] == '-' && q + 1 < t.size()) {
            // A single hyphen is a break point only with two letters, or letter, hyphen, letter,
            // on each side of it. "well-known" can be broken, but "e-mail" cannot, since only one
            // letter stands before the hyphen.
            bool behind =
                (q >= 2 && IsLetter(t[q - 2]) && IsLetter(t[q - 1])) ||
                (q >= 3 && IsLetter(t[q - 3]) && t[q - 2] == '-' &&
                 IsLetter(t[q - 1]));
            bool ahead =
                IsLetter(t[q + 1]) &&
                ((q + 2 < t.size() && IsLetter(t[q + 2])) ||
                 (q + 3 < t.size() && t[q + 2] == '-' && IsLetter(t[q + 3])));
            if (behind && ahead) {
              // The hyphen goes with the part before it, so it ends up at the end of the line.
              end = q + 1;
              break;
            }
          }
          if (q == t.size() || IsWhitespace(t[q]))
            break;
          if (IsWordPunct(t[q - 1]) && DashRunEnd(t, q))
            break;
          ++end;
        }
      }
      chunks.emplace_back(t.begin() + i, t.begin() + end);
      i = end;
    }
    return chunks;
  }

  // `length` is what the line already holds, at most the width. The chunk is cut at the space that
  // is left or, when long words stay whole, gets a line to itself. If that line is not empty yet,
  // nothing is moved here: Wrap finishes the line and meets the chunk again on the next one.
  void HandleLongWord(std::vector<CodePoints>* chunks,
                      std::vector<CodePoints>* line,
                      size_t length) const {
    // When the line is exactly full this is 0 and an empty piece is added, which Wrap then drops
    // as blank. The chunk itself is broken on the next line.
    const size_t space_left = width_ < 1 ? 1 : width_ - length;
    if (break_long_words_) {
      size_t end = space_left;
      CodePoints& chunk = chunks->back();
      if (break_on_hyphens_ && chunk.size() > space_left) {
        // After the last hyphen that has something else before it.
        for (size_t h = std::min(space_left, chunk.size()); h-- > 1;) {
          // Looks backwards for the last hyphen that fits and has something other than hyphens
          // before it, and cuts after it. "abc1-2345" with 6 places left is cut after "abc1-"
          // instead of after "abc1-2".
          if (chunk[h] != '-')
            continue;
          if (std::any_of(chunk.begin(), chunk.begin() + h,
                          [](uint32_t c) { return c != '-'; })) {
            end = h + 1;
          }
          break;
        }
      }
      end = std::min(end, chunk.size());
      line->emplace_back(chunk.begin(), chunk.begin() + end);
      chunk.erase(chunk.begin(), chunk.begin() + end);
    } else if (line->empty()) {
      line->push_back(std::move(chunks->back()));
      chunks->pop_back();
    }
  }

  size_t width_;
  bool break_long_words_;
  bool break_on_hyphens_;
};

// Each line of the input is wrapped by itself, so breaks that were there remain. They are written
// as `wrapstring`, just like the new ones.
bool WordWrapFilter(Renderer& renderer,
                    const std::string& text,
                    CallArgs& args,
                    Value* out) {
  Params p(renderer, "wordwrap", args,
           {"width", "break_long_words", "wrapstring", "break_on_hyphens"});
  if (!p.ok())
    return false;
  int64_t width = 79;
  std::string wrap = "\n";
  if ((p.has(0) && !WantInt(renderer, p.get(0), "width", &width)) ||
      (p.has(2) && !p.get(2).is_none() &&
       !WantString(renderer, p.get(2), "wrapstring", &wrap))) {
    return false;
  }
  if (width <= 0) {
    return renderer.Fail("invalid width " + std::to_string(width) +
                         " (must be > 0)");
  }
  // Each character is looked at a bounded number of times per line.
  if (!renderer.ChargeBytes(text.size() * 4))
    return false;
  // Both options are on by default. get_or is needed for that, since get would return an undefined
  // value, which counts as false.
  TextWrapper wrapper(static_cast<size_t>(width),
                      p.get_or(1, Value(true)).IsTruthy(),
                      p.get_or(3, Value(true)).IsTruthy());
  std::string result;
  bool first_line = true;
  for (const std::string& line : SplitLines(text, false)) {
    // An empty input line yields no pieces, so this separator is all that remains of it and keeps
    // the gap between paragraphs.
    if (!first_line)
      result += wrap;
    first_line = false;
    bool first_piece = true;
    for (const std::string& piece : wrapper.Wrap(unicode::Decode(line))) {
      if (!first_piece)
        result += wrap;
      first_piece = false;
      result += piece;
      if (!renderer.CheckStringSize(result.size()) ||
          !renderer.ChargeBytes(piece.size() + wrap.size())) {
        return false;
      }
    }
  }
  return renderer.MakeString(std::move(result), out);
}

// Rounds |x| to `digits` decimal places, half to even on the exact value.
bool RoundDecimal(Renderer& renderer, double x, int64_t digits, double* out) {
  // Non-finite values and zero have no digits to round. More than 400 places are treated as
  // leaving the number unchanged.
  if (!std::isfinite(x) || x == 0.0 || digits > 400) {
    *out = x;
    return true;
  }
  // The largest double is near 1.8e308, so rounding it to a place beyond 10^400 leaves zero. The
  // sign is kept.
  if (digits < -400) {
    *out = std::copysign(0.0, x);
    return true;
  }
  // The exact decimal value: no double has more than 1074 decimals.
  char buffer[1500];
  // The output has at most 309 digits, a point and 1074 decimals, which fits in the buffer. The
  // sign is left out here and restored at the end.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), std::fabs(x),
                                 std::chars_format::fixed, 1074);
  if (ec != std::errc())
    return renderer.Fail("cannot round this number");
  std::string_view exact(buffer, static_cast<size_t>(end - buffer));
  size_t point = exact.find('.');
  // `all` holds the digits without the point, and `kept` says how many of them remain. 2.675 is
  // stored as 2.67499 and so on; with 2 places, `kept` is 3, the prefix "267" and the next digit
  // 4, so the result is 2.67 and not 2.68.
  std::string all(exact.substr(0, point));
  const int64_t integer_digits = static_cast<int64_t>(all.size());
  all += exact.substr(point + 1);
  const int64_t kept = integer_digits + digits;
  if (kept >= static_cast<int64_t>(all.size())) {
    *out = x;
    return true;
  }
  std::string prefix = kept > 0 ? all.substr(0, static_cast<size_t>(kept)) : "";
  bool up = false;
  // A negative `kept` puts the rounding place above half of the number, so the result is zero. At
  // 0 no digit is kept but the first can still round up: 7 rounded to -1 places becomes "1e1",
  // which is 10.
  if (kept >= 0) {
    char next = all[static_cast<size_t>(kept)];
    bool rest_zero = all.find_first_not_of('0', static_cast<size_t>(kept) +
                                                    1) == std::string::npos;
    bool odd = !prefix.empty() && ((prefix.back() - '0') & 1);
    // More than half goes up. An exact half goes up only from an odd digit, so 2.5 becomes 2 and
    // 3.5 becomes 4.
    up = next > '5' || (next == '5' && (!rest_zero || odd));
  }
  if (prefix.empty())
    prefix = "0";
  if (up) {
    size_t i = prefix.size();
    // Carries through the nines at the end: "199" becomes "200". When all digits are nines the
    // number gets longer, and "99" becomes "100".
    while (i > 0 && prefix[i - 1] == '9')
      prefix[--i] = '0';
    if (i == 0)
      prefix.insert(prefix.begin(), '1');
    else
      ++prefix[i - 1];
  }
  // The exponent puts the decimal point back: "267" with 2 places is read as "267e-2".
  std::string text = prefix + "e" + std::to_string(-digits);
  double value;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value))
    return renderer.Fail("rounded value too large to represent");
  *out = std::copysign(value, x);
  return true;
}

// Floats are rounded by RoundDecimal and integers in integer arithmetic, so neither loses digits
// to scaling. The methods ceil and floor do scale, and give a float even for an integer operand.
bool RoundFilter(Renderer& renderer,
                 const Value& operand,
                 CallArgs& args,
                 Value* out) {
  Params p(renderer, "round", args, {"precision", "method"});
  if (!p.ok())
    return false;
  int64_t precision = 0;
  if (p.has(0) && !WantInt(renderer, p.get(0), "precision", &precision))
    return false;
  std::string method = "common";
  if (p.has(1)) {
    const Value& m = p.get(1);
    method = m.is_string() ? m.str() : "";
  }
  if (method != "common" && method != "ceil" && method != "floor") {
    return renderer.Fail("method must be common, ceil or floor");
  }
  if (operand.is_undefined())
    return renderer.FailUndefined(operand);
  if (!operand.is_number()) {
    return renderer.Fail("type " + TypeName(operand) +
                         " doesn't define __round__ method");
  }
  if (method != "common") {
    // Moves the wanted place to the units and back again: 42.21 with ceil and 1 place is 422.1,
    // then 423, then 42.3.
    const double scale = std::pow(10.0, static_cast<double>(precision));
    const double scaled = operand.AsDouble() * scale;
    const double rounded =
        method == "ceil" ? std::ceil(scaled) : std::floor(scaled);
    *out = Value(rounded / scale);
    return true;
  }
  if (operand.is_float()) {
    double rounded = 0;
    if (!RoundDecimal(renderer, operand.float_value(), precision, &rounded))
      return false;
    *out = Value(rounded);
    return true;
  }
  const int64_t value = operand.AsInt();
  if (precision >= 0) {
    *out = Value(value);
    return true;
  }
  // An int64_t has at most 19 digits, so rounding to 10^20 or beyond gives 0. The limit also
  // bounds the loop that computes the unit.
  if (precision < -19) {
    *out = Value(int64_t{0});
    return true;
  }
  // The unit can be 10^19, which is more than int64_t holds, and the remainder is doubled below.
  // 128 bits have room for both, and for the negation of the smallest int64_t.
  __int128 unit = 1;
  for (int64_t i = 0; i < -precision; ++i)
    unit *= 10;
  const __int128 v = value;
  const __int128 magnitude = v < 0 ? -v : v;
  __int128 quotient = magnitude / unit;
  const __int128 remainder = magnitude % unit;
  // A half goes to the even quotient: 25 rounded to -1 places has quotient 2 and remainder 5 and
  // gives 20, while 35 gives 40.
  if (2 * remainder > unit || (2 * remainder == unit && (quotient & 1)))
    ++quotient;
  __int128 result = quotient * unit * (v < 0 ? -1 : 1);
  // Rounding up can leave the range again. The largest int64_t ends in 7, so rounding it to tens
  // would exceed it by 3.
  if (result > std::numeric_limits<int64_t>::max() ||
      result < std::numeric_limits<int64_t>::min()) {
    return renderer.Fail("integer overflow");
  }
  *out = Value(static_cast<int64_t>(result));
  return true;
}

// The attribute lookup of groupby, sum, min and max: a dotted path with
// integer parts, and `fallback` for what is undefined.
bool AttributeOf(Renderer& renderer,
                 const Value& item,
                 const Value& attribute,
                 const Value* fallback,
                 Value* out) {
  // Integers and booleans index the item directly. Other attributes are turned into text and
  // followed as a path.
  if (attribute.is_int() || attribute.is_bool()) {
    if (!renderer.GetItem(item, attribute, out))
      return false;
  } else {
    std::string path;
    if (!renderer.ToString(attribute, &path) ||
        !LookupPath(renderer, item, path, out)) {
      return false;
    }
  }
  // A fallback of None counts as none given, so the value stays undefined.
  if (out->is_undefined() && fallback && !fallback->is_none())
    *out = *fallback;
  return true;
}

// Compares by key but returns the item the key came from. A later item wins only when it is
// strictly better, so the first of several equal ones is returned.
bool MinMaxFilter(Renderer& renderer,
                  const Value& operand,
                  CallArgs& args,
                  bool max,
                  Value* out) {
  Params p(renderer, max ? "max" : "min", args,
           {"case_sensitive", "attribute"});
  if (!p.ok())
    return false;
  ValueList items;
  if (!renderer.Iterate(operand, &items))
    return false;
  // An empty operand gives an undefined value and not an error, so a `default` filter after this
  // one can supply a replacement.
  if (items.empty()) {
    *out = Value::Undefined("No aggregated item, sequence was empty.");
    return true;
  }
  const bool case_sensitive = p.get(0).IsTruthy();
  const bool by_attribute = p.has(1) && !p.get(1).is_none();
  // Strings are compared in lower case unless `case_sensitive` is set; other keys are compared as
  // they are.
  auto key_of = [&](const Value& item, Value* key) {
    if (by_attribute) {
      if (!AttributeOf(renderer, item, p.get(1), nullptr, key))
        return false;
    } else {
      *key = item;
    }
    if (!case_sensitive && key->is_string()) {
      if (!renderer.ChargeBytes(key->str().size()))
        return false;
      *key = Value(unicode::Lower(key->str()));
    }
    return true;
  };
  size_t best = 0;
  Value best_key;
  if (!key_of(items[0], &best_key))
    return false;
  for (size_t i = 1; i < items.size(); ++i) {
    Value key;
    int c;
    if (!key_of(items[i], &key) || !renderer.Compare(key, best_key, &c))
      return false;
    if (max ? c > 0 : c < 0) {
      best = i;
      best_key = std::move(key);
    }
  }
  *out = items[best];
  return true;
}

// Starts from `start`, or 0, and adds the items one by one through Renderer::Add. An empty operand
// therefore gives the start value itself.
bool SumFilter(Renderer& renderer,
               const Value& operand,
               CallArgs& args,
               Value* out) {
  Params p(renderer, "sum", args, {"attribute", "start"});
  if (!p.ok())
    return false;
  ValueList items;
  if (!renderer.Iterate(operand, &items))
    return false;
  Value total = p.get_or(1, Value(int64_t{0}));
  if (total.is_string())
    return renderer.Fail("sum() can't sum strings [use ''.join(seq) instead]");
  const bool by_attribute = p.has(0) && !p.get(0).is_none();
  for (const Value& item : items) {
    Value addend = item;
    if (by_attribute &&
        !AttributeOf(renderer, item, p.get(0), nullptr, &addend))
      return false;
    Value next;
    if (!renderer.Add(total, addend, &next))
      return false;
    total = std::move(next);
  }
  *out = std::move(total);
  return true;
}

// A (grouper, list) pair whose parts are also its attributes.
bool MakeGroup(Renderer& renderer, Value grouper, ValueList items, Value* out) {
  Value list;
  if (!renderer.MakeList(std::move(items), false, &list) ||
      !renderer.MakeList({std::move(grouper), std::move(list)}, true, out)) {
    return false;
  }
  // MakeList has just built the object in `*out`, which is what makes the cast to ListObject
  // valid.
  static_cast<ListObject*>(out->object().get())->group = true;
  return true;
}

// Sorts the items by the attribute and then cuts the order into runs of equal keys. Without the
// sort, equal keys that are apart in the input would give several groups. Groups come out in key
// order, and since the sort is stable, the items of a group keep their input order.
bool GroupByFilter(Renderer& renderer,
                   const Value& operand,
                   CallArgs& args,
                   Value* out) {
  Params p(renderer, "groupby", args,
           {"attribute", "default", "case_sensitive"});
  if (!p.ok())
    return false;
  if (!p.has(0))
    return renderer.Fail("groupby() missing required argument 'attribute'");
  ValueList items;
  if (!renderer.Iterate(operand, &items))
    return false;
  const Value* fallback = p.has(1) ? &p.get(1) : nullptr;
  const bool case_sensitive = p.get(2).IsTruthy();
  // `keys` holds what is compared, lowered unless the case matters, and `originals` the attribute
  // as it was found. "NY" and "ny" thus share a group, which is named after whichever came first.
  ValueList originals;
  ValueList keys;
  for (const Value& item : items) {
    Value key;
    if (!AttributeOf(renderer, item, p.get(0), fallback, &key))
      return false;
    originals.push_back(key);
    if (!case_sensitive && key.is_string()) {
      if (!renderer.ChargeBytes(key.str().size()))
        return false;
      key = Value(unicode::Lower(key.str()));
    }
    keys.push_back(std::move(key));
  }
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  if (!StableSort(renderer, &order, keys, false))
    return false;
  ValueList groups;
  size_t i = 0;
  while (i < order.size()) {
    ValueList members;
    size_t j = i;
    while (j < order.size()) {
      // The first member belongs to its own run without a comparison. The run is thus never empty
      // and the outer loop moves on, even for a key that is not equal to itself, such as NaN.
      bool equal = j == i;
      if (!equal && !renderer.Equal(keys[order[i]], keys[order[j]], &equal))
        return false;
      if (!equal)
        break;
      members.push_back(items[order[j]]);
      ++j;
    }
    Value group;
    if (!MakeGroup(renderer,
                   case_sensitive ? keys[order[i]] : originals[order[i]],
                   std::move(members), &group)) {
      return false;
    }
    groups.push_back(std::move(group));
    i = j;
  }
  return renderer.MakeList(std::move(groups), false, out);
}

}  // namespace

// --- Entry points ----------------------------------------------------------

bool LookupGlobal(std::string_view name, Value* out) {
  // Makes a new callable object on each lookup. False only means that the name is not a global; no
  // error is recorded, so the caller decides what an unknown name is.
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
      // namespace() and dict() read their arguments alike: one mapping or one sequence of pairs,
      // followed by the keywords. They differ only in what is built from the collected entries.
      ValuePairs attrs;
      if (args.positional.size() > 1)
        return renderer.Fail("expected at most 1 positional argument");
      if (!args.positional.empty()) {
        const Value& initial = args.positional[0];
        if (initial.is_dict()) {
          attrs = initial.dict();
        } else if (initial.is_sequence()) {
          // A sequence of key-value pairs.
          for (const Value& pair : initial.list()) {
            if (!pair.is_sequence() || pair.list().size() != 2) {
              return renderer.Fail(
                  "dictionary update sequence elements must be pairs");
            }
            attrs.emplace_back(pair.list()[0], pair.list()[1]);
          }
        } else {
          return renderer.Fail("the positional argument must be a mapping");
        }
      }
      for (auto& [name, value] : args.named)
        attrs.emplace_back(Value(name), std::move(value));
      if (id == kDictGlobal)
        return renderer.MakeDict(std::move(attrs), out);
      if (!renderer.MakeNamespace(out) || !renderer.Charge(attrs.size()))
        return false;
      for (auto& [key, value] : attrs) {
        // Names of a namespace are strings, so other keys are an error, while dict() passes its
        // keys on to MakeDict.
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
      // Hands the template's own message to Raise, apart from Fail, which reports the errors found
      // in this code. A call without text gets a fixed message.
      return renderer.Raise(message.empty() ? "raise_exception() was called"
                                            : message);
    }
    case kStrftimeNow: {
      Params p(renderer, "strftime_now()", args, {"format"});
      if (!p.ok())
        return false;
      if (!p.has(0))
        return renderer.Fail(
            "strftime_now() missing 1 required argument: "
            "'format'");
      std::string format;
      if (!WantString(renderer, p.get(0), "strftime_now() argument", &format))
        return false;
      std::optional<CivilTime> now =
          ToCivilTime(renderer.Now(), renderer.utc_offset_minutes());
      if (!now)
        return renderer.Fail("strftime_now: the clock is out of range");
      std::string text;
      std::string error;
      if (!renderer.ChargeBytes(format.size()) ||
          !FormatTime(*now, format, renderer.limits().max_output_bytes, &text,
                      &error)) {
        // ChargeBytes records its error on the renderer, while FormatTime only fills in `error`.
        // failed() tells which of them stopped the call, so an error is not reported a second
        // time.
        return renderer.failed() ? false : renderer.Fail(error);
      }
      return renderer.MakeString(std::move(text), out);
    }
    case kCyclerGlobal:
    case kJoinerGlobal: {
      auto object = std::make_shared<CallableObject>();
      if (id == kCyclerGlobal) {
        if (!args.named.empty())
          return renderer.Fail("cycler() takes no keyword arguments");
        if (args.positional.empty())
          return renderer.Fail("at least one item has to be provided");
        object->kind = CallableObject::Kind::kCycler;
        object->name = "cycler";
        // The items are kept as a tuple in `self`. The check above ensures that there is at least
        // one, which CallCyclerMethod relies on when it takes the position modulo their number.
        if (!renderer.MakeList(std::move(args.positional), true,
                               &object->self)) {
          return false;
        }
      } else {
        Params p(renderer, "joiner()", args, {"sep"});
        if (!p.ok())
          return false;
        object->kind = CallableObject::Kind::kJoiner;
        object->name = "joiner";
        // For a joiner, `self` holds the separator that CallJoiner returns.
        object->self = p.get_or(0, Value(", "));
      }
      *out = Value::FromObject(Value::Type::kCallable, std::move(object));
      return true;
    }
    default:
      return renderer.Fail("unknown function");
  }
}

// These ids overlap with those of the globals and of the value methods. The `kind` of a callable
// tells which set its `id` belongs to.
enum CyclerMethodId { kCyclerNext, kCyclerReset };

// The names `next` and `reset` give a callable that holds the cycler in `self` and does nothing
// until it is called. An unknown name gives an undefined value and not an error.
bool CyclerAttribute(Renderer& renderer,
                     const Value& cycler,
                     std::string_view name,
                     Value* out) {
  const CallableObject* object = cycler.callable();
  if (name == "current") {
    *out = object->self.list()[object->position];
  } else if (name == "items") {
    *out = object->self;
  } else if (name == "next" || name == "reset") {
    auto method = std::make_shared<CallableObject>();
    method->kind = CallableObject::Kind::kCyclerMethod;
    method->id = name == "next" ? kCyclerNext : kCyclerReset;
    method->self = cycler;
    method->name = std::string(name);
    *out = Value::FromObject(Value::Type::kCallable, std::move(method));
  } else {
    *out = Value::Undefined("'Cycler object' has no attribute '" +
                            std::string(name) + "'");
  }
  return true;
}

// next returns the current item and then advances, going back to the start after the last one.
// With two items, three calls return the first, the second and the first again.
bool CallCyclerMethod(Renderer& renderer,
                      int id,
                      const Value& cycler,
                      CallArgs& args,
                      Value* out) {
  if (!NoArgs(renderer, id == kCyclerNext ? "next" : "reset", args))
    return false;
  const CallableObject* object = cycler.callable();
  if (id == kCyclerReset) {
    // The position changes although `object` points to a const object, which works because the
    // field is mutable.
    object->position = 0;
    *out = Value::None();
    return true;
  }
  *out = object->self.list()[object->position];
  object->position = (object->position + 1) % object->self.list().size();
  return true;
}

// The first call returns an empty string and the later ones the separator. A template can thus
// print the joiner before each item without getting a separator in front of the first.
bool CallJoiner(Renderer& renderer,
                const CallableObject& joiner,
                CallArgs& args,
                Value* out) {
  if (!NoArgs(renderer, "joiner", args))
    return false;
  if (!joiner.used) {
    joiner.used = true;
    *out = Value(std::string());
    return true;
  }
  *out = joiner.self;
  return true;
}

// Returns -1 when the type has no method of that name. CallMethod expects an id found here for a
// value of the same type, since an id from another table would select the wrong case.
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
        // A missing key gives the default that was passed, or None, but not an undefined value.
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
    // Both list methods use one scan: index returns at the first equal item, and count goes on to
    // the end.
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

// Works everything out from the current index and the length at the time of reading. On the second
// of three items, index0 is 1, index 2, revindex 3 - 1 = 2 and revindex0 1. An unknown name gives
// an undefined value.
bool LoopAttribute(Renderer& renderer,
                   const Value& loop_value,
                   std::string_view name,
                   Value* out) {
  LoopObject* loop = loop_value.loop();
  // Signed copies, so that the subtractions and comparisons below are not done in an unsigned type
  // that wraps around.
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
    // Holding the loop here lets CallLoopMethod reach its index and the value that `changed`
    // remembers.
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

// cycle keeps no state of its own: it picks an argument by the loop index, so with two arguments
// the third item, index0 2, gets the first again. changed compares its arguments with those stored
// in the loop.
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
  // Stays false when nothing has been stored yet, so the first call reports a change.
  bool same = false;
  if (loop->has_changed_value &&
      !renderer.Equal(loop->changed_value, current, &same)) {
    return false;
  }
  bool changed = !same;
  // Equal arguments leave the stored value as it is. Calls to `changed` at several places in one
  // loop share that one value.
  if (changed) {
    loop->changed_value = std::move(current);
    loop->has_changed_value = true;
  }
  *out = Value(changed);
  return true;
}

// Makes RunTest available outside; SelectFilter calls it directly.
bool ApplyTest(Renderer& renderer,
               std::string_view name,
               const Value& operand,
               CallArgs& args,
               bool* out) {
  return RunTest(renderer, name, operand, args, out);
}

// Compares the name with each filter in turn; an unknown one is an error. A new filter needs a
// branch here and an entry in kFilterNames, which is what `is filter` looks at. MapFilter calls
// back into this function for each item, so the filter given to `map` can be any of those below.
bool ApplyFilter(Renderer& renderer,
                 std::string_view name,
                 const Value& operand,
                 CallArgs& args,
                 Value* out) {
  const std::string what = "filter '" + std::string(name) + "'";
  // Conversion to text is left to the branches, because several filters need the operand in its
  // own type.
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
    // The old and new text are converted, not required to be strings as in the replace method, so
    // numbers can be given.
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
      // With an attribute, the value found on each item is joined instead of the item. Either is
      // converted to text, so the items need not be strings.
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
    // An undefined operand takes the default. With the second argument true, so does a defined
    // operand that counts as false, such as 0.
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
      // Reversing code points, not bytes, keeps characters of several bytes intact. A string gives
      // a string, while other operands give a list.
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
    // Undefined is treated as a mapping without entries, while a defined value of another type is
    // an error.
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
      // The smallest int64_t has no positive counterpart, so negating it would overflow.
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
  // The first flag says that an attribute is looked up on each item, the second that matching
  // items are the ones to keep.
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
  if (name == "dictsort")
    return DictSortFilter(renderer, operand, args, out);
  if (name == "batch")
    return BatchFilter(renderer, operand, args, out);
  if (name == "slice")
    return SliceFilter(renderer, operand, args, out);
  if (name == "groupby")
    return GroupByFilter(renderer, operand, args, out);
  if (name == "min" || name == "max")
    return MinMaxFilter(renderer, operand, args, name == "max", out);
  if (name == "sum")
    return SumFilter(renderer, operand, args, out);
  if (name == "round")
    return RoundFilter(renderer, operand, args, out);
  if (name == "center")
    return as_text(&text) && CenterFilter(renderer, text, args, out);
  if (name == "truncate") {
    // Text is cut; anything else with a length passes when it is short
    // enough, as in the host language.
    if (operand.is_string())
      return TruncateFilter(renderer, operand, operand.str(), args, out);
    return TruncateFilter(renderer, operand, std::string(), args, out);
  }
  if (name == "wordwrap") {
    if (!operand.is_string() && !operand.is_undefined()) {
      return renderer.Fail("'" + TypeName(operand) +
                           "' object has no attribute 'splitlines'");
    }
    // An undefined operand is let through above so that WantString can report it as undefined, not
    // as a value of the wrong type.
    return WantString(renderer, operand, "wordwrap", &text) &&
           WordWrapFilter(renderer, text, args, out);
  }
  if (name == "attr") {
    Params p(renderer, what, args, {"name"});
    if (!p.ok())
      return false;
    if (!p.has(0))
      return renderer.Fail("attr() missing required argument 'name'");
    std::string attribute;
    if (!WantString(renderer, p.get(0), "attribute name", &attribute))
      return false;
    if (operand.is_undefined())
      return renderer.FailUndefined(operand);
    // An attribute, never an item: of a mapping, only its methods.
    if (operand.is_dict() && FindMethod(operand, attribute) < 0) {
      *out = Value::Undefined("'dict object' has no attribute '" + attribute +
                              "'");
      return true;
    }
    return renderer.GetAttr(operand, attribute, out);
  }
  if (name == "indent") {
    Params p(renderer, what, args, {"width", "first", "blank"});
    return p.ok() && as_text(&text) &&
           Indent(renderer, text, p.get(0), p.get(1).IsTruthy(),
                  p.get(2).IsTruthy(), out);
  }
  if (name == "wordcount") {
    if (!no_args() || !as_text(&text))
      return false;
    // Counts each step from a character outside a word to one inside, so the length of the gaps
    // between words does not matter.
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
    // PercentFormat takes a single value: a mapping for named arguments or a tuple for positional
    // ones. This is why the two kinds cannot be mixed.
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

// Formats like Python's % operator on a string. A tuple supplies one value after another, a
// mapping is searched by conversions such as "%(name)s", and any other value is a single argument.
// A conversion is read in a fixed order: key, flags, width, precision, letter.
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
    // A '%' at the very end has no conversion letter to follow it.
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
      // Flags may come in any order and may be repeated.
      left |= format[i] == '-';
      zero |= format[i] == '0';
      plus |= format[i] == '+';
      space |= format[i] == ' ';
      ++i;
    }
    size_t width = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      // Capped after every digit, so a long run of them can neither overflow nor ask for enormous
      // padding.
      width = std::min<size_t>(width * 10 + (format[i] - '0'), 4096);
      ++i;
    }
    // -1 means that no precision was given. A point without digits, as in "%.f", means 0.
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      precision = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        // The cap also protects the number buffer further down. A double has at most 309 digits
        // before the point; with a sign, the point and 100 decimals that makes 411 characters,
        // below its 512.
        precision = std::min(precision * 10 + (format[i] - '0'), 100);
        ++i;
      }
    }
    if (i >= format.size())
      return renderer.Fail("incomplete format");
    char type = format[i++];
    // Has to come before an argument is taken, since "%%" uses none.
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
        // For text the precision is a maximum length, counted in code points: "%.2s" turns "abc"
        // into "ab".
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
        // The format for snprintf is put together from flags, a capped precision and a letter that
        // the switch has already matched, so no text from the template reaches it. The width is
        // left out because the padding below counts code points and is common to all conversions.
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
            // Negating in unsigned arithmetic gives the right magnitude even for the smallest
            // int64_t. The sign is written separately, so -255 with x becomes "-ff" and not a
            // two's complement pattern.
            uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v)
                                          : static_cast<uint64_t>(v);
            std::snprintf(conversion_format, sizeof(conversion_format),
                          "%%ll%c", type);
            std::snprintf(buffer, sizeof(buffer), conversion_format,
                          static_cast<unsigned long long>(magnitude));
            piece = negative ? "-" : (plus ? "+" : "");
          }
        } else {
          // Six decimals are the default in C and in Python. "%+.2f" gives the flags "+" and the
          // precision 2 and is thus rebuilt as it was.
          std::snprintf(conversion_format, sizeof(conversion_format),
                        "%%%s.%d%c", flags.c_str(),
                        precision < 0 ? 6 : precision, type);
          std::snprintf(buffer, sizeof(buffer), conversion_format,
                        arg->AsDouble());
        }
        // Appends, because the hexadecimal branch may already have put a sign in `piece`.
        piece += buffer;
        break;
      }
      default:
        return renderer.Fail("unsupported format character '" +
                             std::string(1, type) + "'");
    }
    size_t length = unicode::Length(piece);
    if (length < width) {
      // Zeros are used only for numbers that are aligned to the right, and they go between the
      // sign and the digits: "%05d" turns -42 into "-0042". The padding is not empty here, so
      // reading its first character is valid.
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
  // Arguments left over are an error, as in Python. A mapping may have entries that the format
  // does not mention.
  if (!used_mapping && !mapping && next < args.size())
    return renderer.Fail(
        "not all arguments converted during string formatting");
  return renderer.MakeString(std::move(result), out);
}

}  // namespace jinja::internal
