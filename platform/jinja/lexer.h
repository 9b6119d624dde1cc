#ifndef JINJA_LEXER_H_
#define JINJA_LEXER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jinja::internal {

enum class TokenType {
  kData,        // Template text between tags.
  kVarBegin,    // {{
  kVarEnd,      // }}
  kBlockBegin,  // {%
  kBlockEnd,    // %}
  kName,
  kString,
  kInteger,
  kFloat,
  kOperator,
  kEnd,
};

struct Token {
  TokenType type = TokenType::kEnd;
  // Text data, a name, a string literal's value or an operator.
  std::string text;
  int64_t int_value = 0;
  double float_value = 0.0;
  int line = 1;
};

struct LexerOptions {
  bool trim_blocks = false;
  bool lstrip_blocks = false;
  bool keep_trailing_newline = false;
};

// Splits `source` into tokens, applying whitespace control, trim_blocks,
// lstrip_blocks, raw blocks and comments. Newlines are normalised to "\n".
// On failure returns false with `*error` set.
bool Tokenize(std::string_view source,
              const LexerOptions& options,
              std::vector<Token>* tokens,
              std::string* error);

}  // namespace jinja::internal

#endif  // JINJA_LEXER_H_
