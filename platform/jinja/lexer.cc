/*
 * Turns template source into a flat token list in one forward pass. Tokenize normalizes line
 * breaks and hands the text to a Lexer, whose Run loop alternates between literal text and the tag
 * that ends it. The text is trimmed according to the tag's sign and the options, then the tag goes
 * to the comment, raw or expression scanner. These scanners share the read position, the line
 * counter and a flag for whether a line has just begun, and each must leave all three correct for
 * the next round. A failure writes one message with a line number and stops the pass.
 */
#include "jinja/lexer.h"

#include <charconv>
#include <limits>
#include <utility>

#include "jinja/unicode.h"

namespace jinja::internal {

namespace {

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameChar(char c) {
  return IsNameStart(c) || IsAsciiDigit(c);
}

bool IsTagSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}

// Accepts hex digits whatever base the caller works in, so LexNumber must still reject a digit
// that is too large for octal or binary.
int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Length of the whitespace run (in the host language's sense) that starts
// at `pos`.
size_t SpaceRunFrom(std::string_view text, size_t pos) {
  size_t end = pos;
  while (end < text.size()) {
    // Decoding advances a copy, so the first character that is not a space stays outside the run
    // and `end` rests on a character boundary.
    size_t next = end;
    if (!unicode::IsSpace(unicode::DecodeNext(text, &next)))
      break;
    end = next;
  }
  return end - pos;
}

// `text` without its trailing whitespace.
std::string_view StripTrailingSpace(std::string_view text) {
  // Scans forward because characters can be several bytes long. `keep` is the offset just past the
  // last non-space character: "a b  " gives 3, and text that is all whitespace gives 0, hence an
  // empty result.
  size_t keep = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    if (!unicode::IsSpace(unicode::DecodeNext(text, &pos)))
      keep = pos;
  }
  return text.substr(0, keep);
}

// With lstrip_blocks: drops the spaces that stand between the start of the
// line and a block or comment tag.
std::string_view LstripLine(std::string_view text, bool line_starting) {
  size_t newline = text.rfind('\n');
  size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
  // Without a newline in `text`, its start is wherever the previous tag ended, so only the caller
  // knows whether that is the start of a line.
  if (line_start == 0 && !line_starting)
    return text;
  // Strips only if the whole rest of the line is whitespace. For "x\n  " the line starts at 2 and
  // the run of 2 reaches the end, leaving "x\n"; "x\n y " is returned whole.
  if (SpaceRunFrom(text, line_start) == text.size() - line_start)
    return text.substr(0, line_start);
  return text;
}

// Tried in order with the first match winning, so the two-character operators must stay ahead of
// their one-character prefixes; otherwise "//" would come out as two "/" tokens.
const char* const kOperators[] = {
    "//", "**", "==", "!=", ">=", "<=", "+", "-", "/", "*", "%", "~", "[",
    "]",  "(",  ")",  "{",  "}",  ">",  "<", "=", ".", ":", "|", ",", ";",
};

class Lexer {
 public:
  // The token list and error string are borrowed and must outlive the lexer. The source is owned,
  // since the scanners take views into it.
  Lexer(std::string source,
        const LexerOptions& options,
        std::vector<Token>* tokens,
        std::string* error)
      : src_(std::move(source)),
        options_(options),
        tokens_(tokens),
        error_(error) {}

  bool Run() {
    const size_t n = src_.size();
    while (pos_ < n) {
      size_t tag = FindTagStart(pos_);
      std::string_view text(src_.data() + pos_,
                            (tag == std::string::npos ? n : tag) - pos_);
      if (tag == std::string::npos) {
        EmitData(text);
        pos_ = n;
        break;
      }
      char kind = src_[tag + 1];
      size_t after = tag + 2;
      char sign = 0;
      // A "+" counts as a sign only in block and comment tags. After "{{" it is left in place and
      // becomes an ordinary operator of the expression.
      if (kind != '{' && after < n &&
          (src_[after] == '-' || src_[after] == '+'))
        sign = src_[after];
      if (kind == '{' && after < n && src_[after] == '-')
        sign = '-';
      // An explicit sign overrides lstrip_blocks: "-" removes all whitespace before the tag,
      // newlines included, and "+" keeps the indentation.
      if (sign == '-') {
        text = StripTrailingSpace(text);
      } else if (sign != '+' && options_.lstrip_blocks && kind != '{') {
        text = LstripLine(text, line_starting_);
      }
      EmitData(text);
      // Counts over the source range rather than the trimmed text, so stripped newlines still
      // advance the line number. It runs after EmitData so that the data token carries the line on
      // which the text began.
      CountLines(pos_, tag);
      pos_ = after + (sign ? 1 : 0);
      bool ok;
      if (kind == '#') {
        // The raw check needs `pos_` to be past the opening sign already, because MatchWordTag
        // does not skip one there.
        ok = LexComment();
      } else if (kind == '%' && IsRawBegin(pos_)) {
        ok = LexRaw();
      } else {
        ok = LexTag(kind == '%');
      }
      if (!ok)
        return false;
    }
    Token end;
    end.type = TokenType::kEnd;
    end.line = line_;
    tokens_->push_back(std::move(end));
    return true;
  }

 private:
  size_t FindTagStart(size_t from) const {
    size_t i = from;
    while (true) {
      i = src_.find('{', i);
      // A "{" that is the last character cannot open a tag. This also guarantees to Run that the
      // byte after the returned position exists.
      if (i == std::string::npos || i + 1 >= src_.size())
        return std::string::npos;
      char next = src_[i + 1];
      if (next == '{' || next == '%' || next == '#')
        return i;
      ++i;
    }
  }

  void CountLines(size_t from, size_t to) {
    for (size_t i = from; i < to && i < src_.size(); ++i) {
      if (src_[i] == '\n')
        ++line_;
    }
  }

  void EmitData(std::string_view text) {
    if (text.empty())
      return;
    // Comments and raw tags leave no token of their own, so text on both sides is joined: "a{# c
    // #}b" becomes one data token "ab" with the line of "a".
    if (!tokens_->empty() && tokens_->back().type == TokenType::kData) {
      tokens_->back().text.append(text);
      return;
    }
    Token token;
    token.type = TokenType::kData;
    token.text = std::string(text);
    token.line = line_;
    tokens_->push_back(std::move(token));
  }

  void Emit(TokenType type, std::string text = std::string()) {
    Token token;
    token.type = type;
    token.text = std::move(text);
    token.line = line_;
    tokens_->push_back(std::move(token));
  }

  bool Fail(const std::string& message) {
    *error_ = "line " + std::to_string(line_) + ": " + message;
    return false;
  }

  // After a closing delimiter at `pos_`: "-" strips all following
  // whitespace, otherwise trim_blocks drops one newline (not after "+").
  void AfterTagEnd(char sign, bool is_block) {
    size_t start = pos_;
    if (sign == '-') {
      pos_ += SpaceRunFrom(src_, pos_);
    } else if (sign != '+' && is_block && options_.trim_blocks &&
               pos_ < src_.size() && src_[pos_] == '\n') {
      ++pos_;
    }
    // Matters when trim_blocks has swallowed the newline: the following text then holds only the
    // indentation, and this flag is what lets LstripLine remove it before the next tag.
    line_starting_ = pos_ > start ? src_[pos_ - 1] == '\n' : false;
    CountLines(start, pos_);
  }

  bool LexComment() {
    // The first "#}" ends the comment, so comments do not nest. The line counter has not moved
    // yet, so a missing end is reported at the line where the comment opened.
    size_t end = src_.find("#}", pos_);
    if (end == std::string::npos)
      return Fail("missing end of comment tag");
    char sign = 0;
    // The bound keeps the opening sign from being used twice: in "{#-#}" the "-" is already behind
    // `pos_` and does not strip what follows.
    if (end > pos_ && (src_[end - 1] == '-' || src_[end - 1] == '+'))
      sign = src_[end - 1];
    CountLines(pos_, end);
    pos_ = end + 2;
    AfterTagEnd(sign, true);
    return true;
  }

  // Matches `{%[-+]? *word *[-+]?%}` with the opening "{%" already behind
  // `from`; returns the sign before "%}" through `*sign` and the position
  // after the tag through `*end`.
  bool MatchWordTag(size_t from,
                    std::string_view word,
                    char* sign,
                    size_t* end) const {
    size_t i = from;
    while (i < src_.size() && IsTagSpace(src_[i]))
      ++i;
    if (src_.compare(i, word.size(), word) != 0)
      return false;
    i += word.size();
    // Rejects longer names that merely begin with the word, such as "rawest".
    if (i < src_.size() && IsNameChar(src_[i]))
      return false;
    while (i < src_.size() && IsTagSpace(src_[i]))
      ++i;
    *sign = 0;
    if (i < src_.size() && (src_[i] == '-' || src_[i] == '+'))
      *sign = src_[i++];
    if (src_.compare(i, 2, "%}") != 0)
      return false;
    *end = i + 2;
    return true;
  }

  bool IsRawBegin(size_t from) const {
    char sign;
    size_t end;
    return MatchWordTag(from, "raw", &sign, &end);
  }

  bool LexRaw() {
    char sign;
    size_t end;
    // The result can be ignored because Run calls this only after IsRawBegin has matched at the
    // same position.
    MatchWordTag(pos_, "raw", &sign, &end);
    CountLines(pos_, end);
    pos_ = end;
    if (sign == '-')
      pos_ += SpaceRunFrom(src_, pos_);
    size_t search = pos_;
    while (true) {
      size_t tag = src_.find("{%", search);
      if (tag == std::string::npos)
        return Fail("missing end of raw block");
      size_t after = tag + 2;
      char open_sign = 0;
      if (after < src_.size() && (src_[after] == '-' || src_[after] == '+'))
        open_sign = src_[after++];
      char close_sign;
      size_t close_end;
      if (!MatchWordTag(after, "endraw", &close_sign, &close_end)) {
        // Some other tag inside the raw block: it stays part of the body, and the search resumes
        // just after its "{%".
        search = tag + 2;
        continue;
      }
      std::string_view body(src_.data() + pos_, tag - pos_);
      if (open_sign == '-')
        body = StripTrailingSpace(body);
      else if (open_sign != '+' && options_.lstrip_blocks)
        body = LstripLine(body, false);
      EmitData(body);
      CountLines(pos_, close_end);
      pos_ = close_end;
      AfterTagEnd(close_sign, true);
      return true;
    }
  }

  bool LexTag(bool is_block) {
    Emit(is_block ? TokenType::kBlockBegin : TokenType::kVarBegin);
    int depth = 0;
    const size_t n = src_.size();
    while (true) {
      while (pos_ < n && IsTagSpace(src_[pos_])) {
        if (src_[pos_] == '\n')
          ++line_;
        ++pos_;
      }
      if (pos_ >= n)
        return Fail(is_block ? "unexpected end of template in a block tag"
                             : "unexpected end of template in an expression");
      // The closing delimiter counts only outside brackets. In "{{ {'a': {}}}}" the first two
      // closing braces bring the depth from 2 to 0, and only the last two end the tag.
      if (depth == 0) {
        char sign = 0;
        size_t at = pos_;
        if (src_[at] == '-' || (is_block && src_[at] == '+')) {
          sign = src_[at];
          ++at;
        }
        const char* close = is_block ? "%}" : "}}";
        // Checked before the operators, so "%}" is not read as a modulo. If no delimiter follows
        // the sign, `pos_` has not moved and the "-" is lexed as an operator.
        if (src_.compare(at, 2, close) == 0) {
          pos_ = at + 2;
          // The end token is emitted before AfterTagEnd so that it keeps the tag's own line, not
          // that of the text after swallowed newlines.
          Emit(is_block ? TokenType::kBlockEnd : TokenType::kVarEnd);
          AfterTagEnd(sign, is_block);
          return true;
        }
      }
      char c = src_[pos_];
      if (IsNameStart(c)) {
        size_t start = pos_;
        while (pos_ < n && IsNameChar(src_[pos_]))
          ++pos_;
        Emit(TokenType::kName, src_.substr(start, pos_ - start));
        continue;
      }
      if (IsAsciiDigit(c)) {
        if (!LexNumber())
          return false;
        continue;
      }
      if (c == '\'' || c == '"') {
        if (!LexString())
          return false;
        continue;
      }
      bool matched = false;
      for (const char* op : kOperators) {
        size_t len = std::char_traits<char>::length(op);
        if (src_.compare(pos_, len, op) == 0) {
          if (op[0] == '(' || op[0] == '[' || op[0] == '{')
            ++depth;
          else if ((op[0] == ')' || op[0] == ']' || op[0] == '}') && depth > 0)
            --depth;
          Emit(TokenType::kOperator, op);
          pos_ += len;
          matched = true;
          break;
        }
      }
      if (!matched) {
        return Fail(std::string("unexpected character '") +
                    (static_cast<unsigned char>(c) < 0x80 ? std::string(1, c)
                                                          : std::string("?")) +
                    "'");
      }
    }
  }

  // Digits with single underscores between them, from `pos_`.
  size_t ScanDigits(size_t at, bool (*is_digit)(char)) const {
    // Returns `at` itself when no digit is there, which callers use to detect an empty run.
    // "1_000" is consumed whole, while "1__0" and "1_" stop after the 1.
    size_t i = at;
    if (i >= src_.size() || !is_digit(src_[i]))
      return at;
    ++i;
    while (i < src_.size()) {
      if (is_digit(src_[i])) {
        ++i;
      } else if (src_[i] == '_' && i + 1 < src_.size() &&
                 is_digit(src_[i + 1])) {
        i += 2;
      } else {
        break;
      }
    }
    return i;
  }

  bool LexNumber() {
    const size_t start = pos_;
    // A number right after a dot is an index, so it takes no fraction or exponent: "a.0.1" gives
    // 0, a dot and 1 instead of the float 0.1.
    const bool after_dot = start > 0 && src_[start - 1] == '.';
    auto digits_only = [](std::string_view s) {
      std::string out;
      for (char ch : s) {
        if (ch != '_')
          out.push_back(ch);
      }
      return out;
    };
    if (src_[start] == '0' && start + 1 < src_.size()) {
      // Setting this bit folds ASCII letters to lower case, so "0X" works like "0x".
      char prefix = src_[start + 1] | 0x20;
      int base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 0;
      if (base) {
        size_t i = start + 2;
        uint64_t value = 0;
        bool any = false;
        while (i < src_.size()) {
          if (src_[i] == '_' && any) {
            ++i;
            continue;
          }
          int d = HexValue(src_[i]);
          if (d < 0 || d >= base)
            break;
          if (value > (std::numeric_limits<uint64_t>::max() >> 4))
            return Fail("integer literal is too large");
          value = value * base + d;
          any = true;
          ++i;
        }
        if (any) {
          // The accumulator is unsigned, so a value such as 0xFFFFFFFFFFFFFFFF passes through the
          // loop and is caught here before the signed conversion.
          if (value >
              static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return Fail("integer literal is too large");
          }
          Token token;
          token.type = TokenType::kInteger;
          token.int_value = static_cast<int64_t>(value);
          token.line = line_;
          tokens_->push_back(std::move(token));
          pos_ = i;
          return true;
        }
      }
    }
    size_t i = ScanDigits(start, IsAsciiDigit);
    bool is_float = false;
    if (!after_dot) {
      // Requires a digit after the dot, so in "1.foo" the dot is left as an operator.
      if (i + 1 < src_.size() && src_[i] == '.' && IsAsciiDigit(src_[i + 1])) {
        i = ScanDigits(i + 1, IsAsciiDigit);
        is_float = true;
      }
      if (i < src_.size() && (src_[i] | 0x20) == 'e') {
        size_t j = i + 1;
        if (j < src_.size() && (src_[j] == '+' || src_[j] == '-'))
          ++j;
        size_t k = ScanDigits(j, IsAsciiDigit);
        // Without exponent digits `i` stays put, and the "e" of "2e" is lexed next as a name.
        if (k > j) {
          i = k;
          is_float = true;
        }
      }
    }
    std::string text =
        digits_only(std::string_view(src_).substr(start, i - start));
    Token token;
    token.line = line_;
    if (is_float) {
      token.type = TokenType::kFloat;
      std::from_chars(text.data(), text.data() + text.size(),
                      token.float_value);
    } else {
      token.type = TokenType::kInteger;
      uint64_t value = 0;
      for (char ch : text) {
        // Rearranged form of value * 10 + digit > max that cannot itself overflow. With
        // 922337203685477580 so far, a final 7 is allowed, but an 8 lowers the limit to
        // 922337203685477579 and fails.
        if (value >
            (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) -
             (ch - '0')) /
                10) {
          return Fail("integer literal is too large");
        }
        value = value * 10 + (ch - '0');
      }
      token.int_value = static_cast<int64_t>(value);
    }
    tokens_->push_back(std::move(token));
    pos_ = i;
    return true;
  }

  bool LexString() {
    const char quote = src_[pos_];
    const int start_line = line_;
    size_t i = pos_ + 1;
    std::string value;
    const size_t n = src_.size();
    while (true) {
      if (i >= n) {
        // Points the error at the opening quote instead of the end of the template.
        line_ = start_line;
        return Fail("unterminated string literal");
      }
      char c = src_[i];
      if (c == quote) {
        ++i;
        break;
      }
      if (c == '\n')
        ++line_;
      if (c != '\\') {
        value.push_back(c);
        ++i;
        continue;
      }
      if (i + 1 >= n) {
        line_ = start_line;
        return Fail("unterminated string literal");
      }
      char e = src_[i + 1];
      i += 2;
      switch (e) {
        case '\n':
          // A backslash before a newline joins the two lines: nothing is added to the value, but
          // the line is still counted.
          ++line_;
          break;
        case '\\':
        case '\'':
        case '"':
          value.push_back(e);
          break;
        case 'a':
          value.push_back('\a');
          break;
        case 'b':
          value.push_back('\b');
          break;
        case 'f':
          value.push_back('\f');
          break;
        case 'n':
          value.push_back('\n');
          break;
        case 'r':
          value.push_back('\r');
          break;
        case 't':
          value.push_back('\t');
          break;
        case 'v':
          value.push_back('\v');
          break;
        case 'x':
        case 'u':
        case 'U': {
          int count = e == 'x' ? 2 : e == 'u' ? 4 : 8;
          uint32_t cp = 0;
          for (int k = 0; k < count; ++k) {
            // `i` is already past the escape letter, and the end of the source counts as a bad
            // digit. "\x41" gives 4 * 16 + 1 = 65, the letter A.
            int d = i + k < n ? HexValue(src_[i + k]) : -1;
            if (d < 0)
              return Fail("truncated \\" + std::string(1, e) + " escape");
            cp = cp * 16 + d;
          }
          i += count;
          if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return Fail("escape does not name a character");
          unicode::Append(&value, cp);
          break;
        }
        case 'N':
          return Fail("named escapes are not supported");
        default:
          if (e >= '0' && e <= '7') {
            uint32_t cp = e - '0';
            // Takes at most two more octal digits, so "\101" is 65 and the largest value is 511,
            // which needs no range check.
            for (int k = 0; k < 2 && i < n && src_[i] >= '0' && src_[i] <= '7';
                 ++k) {
              cp = cp * 8 + (src_[i] - '0');
              ++i;
            }
            unicode::Append(&value, cp);
          } else {
            // An unknown escape keeps its backslash, so "\d" stays two characters.
            value.push_back('\\');
            value.push_back(e);
          }
          break;
      }
    }
    Token token;
    token.type = TokenType::kString;
    token.text = std::move(value);
    token.line = start_line;
    tokens_->push_back(std::move(token));
    pos_ = i;
    return true;
  }

  std::string src_;
  LexerOptions options_;
  std::vector<Token>* tokens_;
  std::string* error_;
  size_t pos_ = 0;
  int line_ = 1;
  // Starts as true so that indentation before a tag on the first line can be stripped.
  bool line_starting_ = true;
};

std::string NormalizeNewlines(std::string_view source, bool keep_trailing) {
  std::string out;
  out.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    char c = source[i];
    if (c == '\r') {
      out.push_back('\n');
      if (i + 1 < source.size() && source[i + 1] == '\n')
        ++i;
    } else {
      out.push_back(c);
    }
  }
  // Drops a single newline at most. The loop has already turned "\r\n" and lone "\r" into "\n", so
  // one comparison covers all three endings.
  if (!keep_trailing && !out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

}  // namespace

// Tokens are appended to `*tokens` without clearing it, and leading text would merge into a data
// token already at its end, so pass an empty list. After a failure the list may hold a partial
// result without the end token.
bool Tokenize(std::string_view source,
              const LexerOptions& options,
              std::vector<Token>* tokens,
              std::string* error) {
  Lexer lexer(NormalizeNewlines(source, options.keep_trailing_newline), options,
              tokens, error);
  return lexer.Run();
}

}  // namespace jinja::internal
