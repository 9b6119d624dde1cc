#ifndef JINJA_PARSER_H_
#define JINJA_PARSER_H_

#include <string>
#include <vector>

#include "jinja/ast.h"
#include "jinja/lexer.h"

namespace jinja::internal {

// Builds the statement tree of a template. `max_nesting` bounds the nesting
// of blocks and expressions and the height of every expression tree, so
// that neither parsing nor rendering can run out of stack.
bool Parse(const std::vector<Token>& tokens,
           int max_nesting,
           Body* body,
           std::string* error);

}  // namespace jinja::internal

#endif  // JINJA_PARSER_H_
