/*
 * Turns the token list into a tree of statements and expressions by recursive descent. ParseBody
 * collects text, print statements and block tags, and ParseStatement picks a method per tag, which
 * calls back into ParseBody for what the tag encloses. Expressions go down a ladder of methods
 * from loosest to tightest binding: conditional, or, and, not, comparison, plus and minus, "~",
 * multiplication, power, then sign, postfix and filters. The methods share one cursor, one nesting
 * count and one error string. A false or null result means failure, and callers hand it straight
 * up without trying another reading.
 */
#include "jinja/parser.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>

namespace jinja::internal {

namespace {

using ExprPtr = std::unique_ptr<Expr>;

// Wording for a token in error messages. Names and operators show their own text in quotes, while
// literals show only their kind, so the contents of a string literal are not echoed.
std::string Describe(const Token& token) {
  switch (token.type) {
    case TokenType::kData:
      return "template data";
    case TokenType::kVarBegin:
      return "'{{'";
    case TokenType::kVarEnd:
      return "end of print statement";
    case TokenType::kBlockBegin:
      return "'{%'";
    case TokenType::kBlockEnd:
      return "end of statement block";
    case TokenType::kName:
    case TokenType::kOperator:
      return "'" + token.text + "'";
    case TokenType::kString:
      return "string";
    case TokenType::kInteger:
      return "integer";
    case TokenType::kFloat:
      return "float";
    case TokenType::kEnd:
      return "end of template";
  }
  // The enumerators above all return, so this is reached only if the type holds some other value.
  return "token";
}

// Single-use parser over one token list. Nodes are held by unique_ptr while being built, so an
// early return on failure frees the partial tree.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, int max_nesting, std::string* error)
      : tokens_(tokens), max_nesting_(max_nesting), error_(error) {}

  // With no end tags, ParseBody succeeds only at the end token, so end_tag stays unset and is not
  // read.
  bool ParseTemplate(Body* body) {
    std::string_view end_tag;
    if (!ParseBody({}, body, &end_tag))
      return false;
    return true;
  }

 private:
  // Counts one level of nesting for as long as it lives.
  class NestingScope {
   public:
    // Counts even when the bound is passed, since the destructor subtracts without asking; the
    // caller must still test ok() before going deeper. Bodies and expressions share the count.
    // With a bound of 3, the template body, an "if" body in it and a printed name use up 3, and
    // putting that name in parentheses needs a fourth and fails.
    explicit NestingScope(Parser* parser) : parser_(parser) {
      ++parser_->nesting_;
    }
    ~NestingScope() { --parser_->nesting_; }
    bool ok() const { return parser_->nesting_ <= parser_->max_nesting_; }

   private:
    Parser* parser_;
  };

  // The returned reference points into the token list, not at the cursor, so it still means the
  // same token after Advance.
  const Token& Current() const { return tokens_[pos_]; }
  // Clamped to the last token, so looking past the end yields the end token again. The list must
  // hold at least one token, or size() - 1 would wrap around.
  const Token& Peek(size_t ahead = 1) const {
    size_t at = std::min(pos_ + ahead, tokens_.size() - 1);
    return tokens_[at];
  }
  // Stays put on the last token. Loops that run until a given token therefore rely on the list
  // closing with kEnd, which they reject or stop at.
  void Advance() {
    if (pos_ + 1 < tokens_.size())
      ++pos_;
  }

  // Compares the whole operator text, so "<" does not match a "<=" token and the order in which
  // callers test operators does not matter.
  bool IsOp(std::string_view op) const {
    return Current().type == TokenType::kOperator && Current().text == op;
  }
  bool IsName(std::string_view name) const {
    return Current().type == TokenType::kName && Current().text == name;
  }
  // Consumes the token only on a match, so callers can use it both as a test for optional syntax
  // and as the step past it.
  bool SkipOp(std::string_view op) {
    if (!IsOp(op))
      return false;
    Advance();
    return true;
  }
  bool SkipName(std::string_view name) {
    if (!IsName(name))
      return false;
    Advance();
    return true;
  }

  // Keeps the first message only. The innermost method reports first, so a caller that fails later
  // as a result cannot replace the precise text with a vaguer one. The line is that of the current
  // token, so call this before moving on.
  bool FailBool(const std::string& message) {
    if (error_->empty()) {
      *error_ = "line " + std::to_string(Current().line) + ": " + message;
    }
    return false;
  }
  // The counterpart of FailBool for methods that return a node.
  ExprPtr Fail(const std::string& message) {
    FailBool(message);
    return nullptr;
  }
  bool FailNesting() { return FailBool("template nesting is too deep"); }

  // On a mismatch the cursor does not move, so the message and its line describe the token that
  // was found.
  bool ExpectOp(std::string_view op) {
    if (SkipOp(op))
      return true;
    return FailBool("expected '" + std::string(op) + "', got " +
                    Describe(Current()));
  }
  bool ExpectBlockEnd() {
    if (Current().type == TokenType::kBlockEnd) {
      Advance();
      return true;
    }
    return FailBool("expected end of statement block, got " +
                    Describe(Current()));
  }
  bool ExpectName(std::string* out) {
    if (Current().type != TokenType::kName)
      return FailBool("expected a name, got " + Describe(Current()));
    *out = Current().text;
    Advance();
    return true;
  }

  // Names and constants go from here to the caller without Finish. A node with children must go
  // through Finish, or its height is not recorded.
  ExprPtr Make(ExprKind kind, int line) {
    return std::make_unique<Expr>(kind, line);
  }

  // Records the height of `expr` and checks it against the bound.
  ExprPtr Finish(ExprPtr expr) {
    // The nesting count does not see chains built by loops: "a + b + c" becomes (a + b) + c
    // without deeper recursion here, yet the tree grows one level per operator. Bounding the
    // height limits whatever later walks the tree recursively, including its destruction.
    int height = 0;
    for (const auto& arg : expr->args) {
      // Optional parts are stored as null: a missing "else", an omitted slice bound, or the
      // operand of a block filter.
      if (arg)
        height = std::max(height, arg->height);
    }
    for (const auto& kwarg : expr->kwargs)
      height = std::max(height, kwarg.second->height);
    expr->height = height + 1;
    if (expr->height > max_nesting_) {
      FailNesting();
      return nullptr;
    }
    return expr;
  }

  // --- Expressions -------------------------------------------------------

  ExprPtr ParseExpression(bool with_condexpr = true) {
    // Brackets, call arguments and subscripts all come back through here, so one scope bounds
    // their recursion.
    NestingScope nesting(this);
    if (!nesting.ok()) {
      FailNesting();
      return nullptr;
    }
    // Without conditionals, parsing stops at "if" and leaves it to the caller. The "for" tag needs
    // this, because there "if" starts the loop filter.
    return with_condexpr ? ParseCondExpr() : ParseOr();
  }

  ExprPtr ParseCondExpr() {
    ExprPtr expr = ParseOr();
    // A loop, so "a if b if c" makes the first conditional the value of the second. It also ends
    // when Finish has returned null.
    while (expr && IsName("if")) {
      int line = Current().line;
      Advance();
      ExprPtr cond = ParseOr();
      if (!cond)
        return nullptr;
      ExprPtr otherwise;
      // "else" is optional; without it the third child stays null.
      if (SkipName("else")) {
        NestingScope nesting(this);
        if (!nesting.ok()) {
          FailNesting();
          return nullptr;
        }
        // Recursing groups to the right: "a if x else b if y else c" reads as a if x else (b if y
        // else c). This call bypasses ParseExpression, hence the scope of its own.
        otherwise = ParseCondExpr();
        if (!otherwise)
          return nullptr;
      }
      ExprPtr node = Make(ExprKind::kCond, line);
      // Children are stored as value, condition, alternative, which is the order in the source and
      // not the order of evaluation.
      node->args.push_back(std::move(expr));
      node->args.push_back(std::move(cond));
      node->args.push_back(std::move(otherwise));
      expr = Finish(std::move(node));
    }
    return expr;
  }

  // Groups to the left: "a or b or c" becomes (a or b) or c. The other binary levels below use the
  // same loop, where a null left side from Finish ends the loop and is returned as the failure.
  ExprPtr ParseOr() {
    ExprPtr left = ParseAnd();
    while (left && IsName("or")) {
      int line = Current().line;
      Advance();
      ExprPtr right = ParseAnd();
      if (!right)
        return nullptr;
      ExprPtr node = Make(ExprKind::kOr, line);
      node->args.push_back(std::move(left));
      node->args.push_back(std::move(right));
      left = Finish(std::move(node));
    }
    return left;
  }

  ExprPtr ParseAnd() {
    ExprPtr left = ParseNot();
    while (left && IsName("and")) {
      int line = Current().line;
      Advance();
      ExprPtr right = ParseNot();
      if (!right)
        return nullptr;
      ExprPtr node = Make(ExprKind::kAnd, line);
      node->args.push_back(std::move(left));
      node->args.push_back(std::move(right));
      left = Finish(std::move(node));
    }
    return left;
  }

  // Binds looser than comparison, so "not a == b" is not (a == b). Repeated "not" recurses here
  // without passing ParseExpression, so it needs its own scope.
  ExprPtr ParseNot() {
    if (IsName("not")) {
      int line = Current().line;
      Advance();
      NestingScope nesting(this);
      if (!nesting.ok()) {
        FailNesting();
        return nullptr;
      }
      ExprPtr operand = ParseNot();
      if (!operand)
        return nullptr;
      ExprPtr node = Make(ExprKind::kNot, line);
      node->args.push_back(std::move(operand));
      return Finish(std::move(node));
    }
    return ParseCompare();
  }

  // A chain becomes one node, not nested ones: "a < b <= c" gives args a, b, c and compare_ops
  // kLt, kLe. There is one more operand than there are operators, and operator i stands between
  // operands i and i + 1.
  ExprPtr ParseCompare() {
    int line = Current().line;
    ExprPtr first = ParseMath1();
    if (!first)
      return nullptr;
    ExprPtr node;
    while (true) {
      CompareOp op;
      if (IsOp("==")) {
        op = CompareOp::kEq;
      } else if (IsOp("!=")) {
        op = CompareOp::kNe;
      } else if (IsOp("<")) {
        op = CompareOp::kLt;
      } else if (IsOp("<=")) {
        op = CompareOp::kLe;
      } else if (IsOp(">")) {
        op = CompareOp::kGt;
      } else if (IsOp(">=")) {
        op = CompareOp::kGe;
      } else if (IsName("in")) {
        // "not" counts as an operator here only when "in" follows; otherwise it is left for the
        // caller. The extra step passes "not", and the shared one below passes "in".
        op = CompareOp::kIn;
      } else if (IsName("not") && Peek().type == TokenType::kName &&
                 Peek().text == "in") {
        Advance();
        op = CompareOp::kNotIn;
      } else {
        break;
      }
      Advance();
      ExprPtr operand = ParseMath1();
      if (!operand)
        return nullptr;
      // The node is made at the first operator, which is also when first is moved away. With no
      // operator, first is still whole and is returned as it is.
      if (!node) {
        node = Make(ExprKind::kCompare, line);
        node->args.push_back(std::move(first));
      }
      node->args.push_back(std::move(operand));
      node->compare_ops.push_back(op);
    }
    if (!node)
      return first;
    return Finish(std::move(node));
  }

  ExprPtr Binary(BinaryOp op, int line, ExprPtr left, ExprPtr right) {
    ExprPtr node = Make(ExprKind::kBinary, line);
    node->op = op;
    node->args.push_back(std::move(left));
    node->args.push_back(std::move(right));
    return Finish(std::move(node));
  }

  // Binds looser than "~", so "a ~ b + c" groups as (a ~ b) + c, and "1 + 2 ~ 3" as 1 + (2 ~ 3).
  ExprPtr ParseMath1() {
    ExprPtr left = ParseConcat();
    while (left && (IsOp("+") || IsOp("-"))) {
      BinaryOp op = IsOp("+") ? BinaryOp::kAdd : BinaryOp::kSub;
      int line = Current().line;
      Advance();
      ExprPtr right = ParseConcat();
      if (!right)
        return nullptr;
      // The operator and its line were saved before Advance, because by now the cursor is past the
      // right operand.
      left = Binary(op, line, std::move(left), std::move(right));
    }
    return left;
  }

  ExprPtr ParseConcat() {
    ExprPtr left = ParseMath2();
    while (left && IsOp("~")) {
      int line = Current().line;
      Advance();
      ExprPtr right = ParseMath2();
      if (!right)
        return nullptr;
      left = Binary(BinaryOp::kConcat, line, std::move(left), std::move(right));
    }
    return left;
  }

  ExprPtr ParseMath2() {
    ExprPtr left = ParsePow();
    while (left) {
      BinaryOp op;
      if (IsOp("*"))
        op = BinaryOp::kMul;
      else if (IsOp("/"))
        op = BinaryOp::kDiv;
      else if (IsOp("//"))
        op = BinaryOp::kFloorDiv;
      else if (IsOp("%"))
        op = BinaryOp::kMod;
      else
        break;
      int line = Current().line;
      Advance();
      ExprPtr right = ParsePow();
      if (!right)
        return nullptr;
      left = Binary(op, line, std::move(left), std::move(right));
    }
    return left;
  }

  // Groups to the left, so "2 ** 3 ** 2" is (2 ** 3) ** 2, which is 64 and not 512. Signs belong
  // to the operands, so "-2 ** 2" is (-2) ** 2, which is 4.
  ExprPtr ParsePow() {
    ExprPtr left = ParseUnary(true);
    while (left && IsOp("**")) {
      int line = Current().line;
      Advance();
      ExprPtr right = ParseUnary(true);
      if (!right)
        return nullptr;
      left = Binary(BinaryOp::kPow, line, std::move(left), std::move(right));
    }
    return left;
  }

  // A sign binds looser than postfix but tighter than filters: "-a.b|f" is (-(a.b))|f. The operand
  // is parsed with with_filter false, so it takes ".b" and leaves "|f" for the outermost call,
  // which applies it to the signed value.
  ExprPtr ParseUnary(bool with_filter) {
    int line = Current().line;
    ExprPtr node;
    if (IsOp("-") || IsOp("+")) {
      ExprKind kind = IsOp("-") ? ExprKind::kNeg : ExprKind::kPos;
      Advance();
      NestingScope nesting(this);
      if (!nesting.ok()) {
        FailNesting();
        return nullptr;
      }
      ExprPtr operand = ParseUnary(false);
      if (!operand)
        return nullptr;
      node = Make(kind, line);
      node->args.push_back(std::move(operand));
      node = Finish(std::move(node));
    } else {
      node = ParsePrimary();
    }
    if (!node)
      return nullptr;
    node = ParsePostfix(std::move(node));
    if (node && with_filter)
      node = ParseFilterExpr(std::move(node));
    return node;
  }

  ExprPtr ParsePrimary() {
    const Token& token = Current();
    int line = token.line;
    switch (token.type) {
      case TokenType::kName: {
        const std::string& name = token.text;
        ExprPtr node;
        // Both spellings of each constant are accepted and become constants here, so they cannot
        // be looked up as variables.
        if (name == "true" || name == "True") {
          node = Make(ExprKind::kConst, line);
          node->constant = Value(true);
        } else if (name == "false" || name == "False") {
          node = Make(ExprKind::kConst, line);
          node->constant = Value(false);
        } else if (name == "none" || name == "None") {
          node = Make(ExprKind::kConst, line);
          node->constant = Value::None();
        } else {
          node = Make(ExprKind::kName, line);
          node->name = name;
        }
        Advance();
        return node;
      }
      case TokenType::kString: {
        // A copy, since adjacent literals are appended to it: "a" "b" gives the single constant
        // "ab".
        std::string text = token.text;
        Advance();
        while (Current().type == TokenType::kString) {
          text += Current().text;
          Advance();
        }
        ExprPtr node = Make(ExprKind::kConst, line);
        node->constant = Value(std::move(text));
        return node;
      }
      case TokenType::kInteger: {
        ExprPtr node = Make(ExprKind::kConst, line);
        node->constant = Value(token.int_value);
        Advance();
        return node;
      }
      case TokenType::kFloat: {
        ExprPtr node = Make(ExprKind::kConst, line);
        node->constant = Value(token.float_value);
        Advance();
        return node;
      }
      case TokenType::kOperator:
        if (token.text == "(") {
          Advance();
          // Parentheses may hold nothing, one value or a tuple: "()" is an empty tuple, "(a)" is
          // just a, and "(a,)" is a tuple of one.
          ExprPtr node =
              ParseTuple(/*simplified=*/false, /*with_condexpr=*/true, {},
                         /*explicit_parentheses=*/true);
          if (!node || !ExpectOp(")"))
            return nullptr;
          return node;
        }
        if (token.text == "[")
          return ParseList();
        if (token.text == "{")
          return ParseDict();
        break;
      default:
        break;
    }
    // The token has not been consumed, so the reported line is its own.
    return Fail("unexpected " + Describe(token));
  }

  // Tells whether a list of items may stop here, which is what allows a trailing comma. extra_end
  // adds the words that end the list in a particular tag, such as "in" for loop targets.
  bool IsTupleEnd(std::initializer_list<std::string_view> extra_end) const {
    TokenType type = Current().type;
    if (type == TokenType::kVarEnd || type == TokenType::kBlockEnd ||
        type == TokenType::kEnd) {
      return true;
    }
    if (IsOp(")"))
      return true;
    for (std::string_view name : extra_end) {
      if (IsName(name))
        return true;
    }
    return false;
  }

  // Parses one expression or a comma-separated tuple. The comma makes the tuple, not the number of
  // items: "a" returns a itself, while "a," returns a tuple holding a.
  ExprPtr ParseTuple(bool simplified,
                     bool with_condexpr,
                     std::initializer_list<std::string_view> extra_end,
                     bool explicit_parentheses) {
    int line = Current().line;
    std::vector<ExprPtr> items;
    bool is_tuple = false;
    while (true) {
      if (!items.empty() && !ExpectOp(","))
        return nullptr;
      if (IsTupleEnd(extra_end))
        break;
      ExprPtr item =
          simplified ? ParsePrimary() : ParseExpression(with_condexpr);
      if (!item)
        return nullptr;
      items.push_back(std::move(item));
      if (IsOp(","))
        is_tuple = true;
      else
        break;
    }
    if (!is_tuple) {
      if (!items.empty())
        return std::move(items[0]);
      // Only explicit parentheses may be empty. A bare print statement or an assignment without a
      // value fails here.
      if (!explicit_parentheses)
        return Fail("expected an expression, got " + Describe(Current()));
    }
    ExprPtr node = Make(ExprKind::kTuple, line);
    node->args = std::move(items);
    return Finish(std::move(node));
  }

  // The comma is demanded before each item but the first, and the second test for "]" then lets
  // "[1, 2,]" end after a comma. If the bracket is not closed, ParseExpression or ExpectOp fails,
  // so the loop ends.
  ExprPtr ParseList() {
    int line = Current().line;
    Advance();  // [
    ExprPtr node = Make(ExprKind::kList, line);
    while (!IsOp("]")) {
      if (!node->args.empty() && !ExpectOp(","))
        return nullptr;
      if (IsOp("]"))
        break;
      ExprPtr item = ParseExpression();
      if (!item)
        return nullptr;
      node->args.push_back(std::move(item));
    }
    Advance();  // ]
    return Finish(std::move(node));
  }

  // Keys and values alternate in args: "{a: 1, b: 2}" gives a, 1, b, 2, so keys sit at even
  // positions. A repeated key stays as a further pair.
  ExprPtr ParseDict() {
    int line = Current().line;
    Advance();  // {
    ExprPtr node = Make(ExprKind::kDict, line);
    while (!IsOp("}")) {
      if (!node->args.empty() && !ExpectOp(","))
        return nullptr;
      if (IsOp("}"))
        break;
      ExprPtr key = ParseExpression();
      if (!key || !ExpectOp(":"))
        return nullptr;
      ExprPtr value = ParseExpression();
      if (!value)
        return nullptr;
      node->args.push_back(std::move(key));
      node->args.push_back(std::move(value));
    }
    Advance();  // }
    return Finish(std::move(node));
  }

  // Applies suffixes from left to right, each wrapping the node so far: "a.b[0](x)" is a call on
  // an item of an attribute.
  ExprPtr ParsePostfix(ExprPtr node) {
    while (node) {
      if (IsOp(".") || IsOp("[")) {
        node = ParseSubscript(std::move(node));
      } else if (IsOp("(")) {
        node = ParseCall(std::move(node));
      } else {
        break;
      }
    }
    return node;
  }

  // Filters and tests attach to one operand, before arithmetic: "a + b|f" is a + (b|f). A "(" seen
  // here follows a finished filter or test and calls its result, since both take their own
  // arguments first.
  ExprPtr ParseFilterExpr(ExprPtr node) {
    while (node) {
      if (IsOp("|")) {
        node = ParseFilter(std::move(node));
      } else if (IsName("is")) {
        node = ParseTest(std::move(node));
      } else if (IsOp("(")) {
        node = ParseCall(std::move(node));
      } else {
        break;
      }
    }
    return node;
  }

  // The caller must have seen "." or "[". "a.name" is an attribute lookup, while "a.0" becomes an
  // item lookup with the constant 0, like "a[0]".
  ExprPtr ParseSubscript(ExprPtr node) {
    int line = Current().line;
    if (SkipOp(".")) {
      if (Current().type == TokenType::kName) {
        ExprPtr attr = Make(ExprKind::kGetAttr, line);
        attr->name = Current().text;
        attr->args.push_back(std::move(node));
        Advance();
        return Finish(std::move(attr));
      }
      if (Current().type == TokenType::kInteger) {
        ExprPtr key = Make(ExprKind::kConst, line);
        key->constant = Value(Current().int_value);
        Advance();
        ExprPtr item = Make(ExprKind::kGetItem, line);
        item->args.push_back(std::move(node));
        item->args.push_back(std::move(key));
        return Finish(std::move(item));
      }
      return Fail("expected name or number after '.'");
    }
    Advance();  // [
    std::vector<ExprPtr> keys;
    ExprPtr slice;
    while (!IsOp("]")) {
      // The slice check comes right after the comma, so "a[1:2,]" fails as well. A slice has to be
      // the sole subscript, because it has already taken ownership of node.
      if (!keys.empty() || slice) {
        if (!ExpectOp(","))
          return nullptr;
        if (slice)
          return Fail("slices cannot be combined with other subscripts");
      }
      if (IsOp("]"))
        break;
      ExprPtr start;
      if (!IsOp(":")) {
        start = ParseExpression();
        if (!start)
          return nullptr;
        // No colon follows, so this was a plain key and not the start of a slice.
        if (!IsOp(":")) {
          keys.push_back(std::move(start));
          continue;
        }
      }
      if (!keys.empty())
        return Fail("slices cannot be combined with other subscripts");
      Advance();  // :
      ExprPtr stop;
      ExprPtr step;
      // Each part may be missing. "a[::2]" leaves start and stop null and sets step to 2; "a[:]"
      // leaves all three null.
      if (!IsOp(":") && !IsOp("]") && !IsOp(",")) {
        stop = ParseExpression();
        if (!stop)
          return nullptr;
      }
      if (SkipOp(":")) {
        if (!IsOp("]") && !IsOp(",")) {
          step = ParseExpression();
          if (!step)
            return nullptr;
        }
      }
      slice = Make(ExprKind::kSlice, line);
      // The four slots are filled even when null, so object, start, stop and step keep fixed
      // positions.
      slice->args.push_back(std::move(node));
      slice->args.push_back(std::move(start));
      slice->args.push_back(std::move(stop));
      slice->args.push_back(std::move(step));
    }
    if (!ExpectOp("]"))
      return nullptr;
    if (slice)
      return Finish(std::move(slice));
    if (keys.empty())
      return Fail("expected a subscript");
    ExprPtr item = Make(ExprKind::kGetItem, line);
    item->args.push_back(std::move(node));
    // One key is used directly, so "a[1,]" means the same as "a[1]". Several keys are packed into
    // a tuple: "a[1, 2]" looks up the key (1, 2).
    if (keys.size() == 1) {
      item->args.push_back(std::move(keys[0]));
    } else {
      ExprPtr tuple = Make(ExprKind::kTuple, line);
      tuple->args = std::move(keys);
      tuple = Finish(std::move(tuple));
      if (!tuple)
        return nullptr;
      item->args.push_back(std::move(tuple));
    }
    return Finish(std::move(item));
  }

  // Parses "(args)" into `node`'s args (after any already there) and kwargs.
  bool ParseCallArgs(Expr* node) {
    if (!ExpectOp("("))
      return false;
    // A flag is needed because args may already hold the callee or operand, so its being non-empty
    // does not show that an argument was read.
    bool first = true;
    while (!IsOp(")")) {
      if (!first && !ExpectOp(","))
        return false;
      first = false;
      if (IsOp(")"))
        break;
      if (IsOp("*") || IsOp("**"))
        return FailBool("argument unpacking is not supported");
      // Two tokens decide it: a name and then "=". In "f(a == b)" the second token is "==", so the
      // argument is positional. Keywords are stored in source order, repeats included.
      if (Current().type == TokenType::kName &&
          Peek().type == TokenType::kOperator && Peek().text == "=") {
        std::string key = Current().text;
        Advance();
        Advance();
        ExprPtr value = ParseExpression();
        if (!value)
          return false;
        node->kwargs.emplace_back(std::move(key), std::move(value));
        continue;
      }
      if (!node->kwargs.empty())
        return FailBool("positional argument after keyword argument");
      ExprPtr value = ParseExpression();
      if (!value)
        return false;
      node->args.push_back(std::move(value));
    }
    Advance();  // )
    return true;
  }

  ExprPtr ParseCall(ExprPtr callee) {
    ExprPtr node = Make(ExprKind::kCall, Current().line);
    // The callee takes position 0, so positional arguments start at 1. Filters and tests use the
    // same layout with their operand, which is why it is pushed before the arguments are parsed.
    node->args.push_back(std::move(callee));
    if (!ParseCallArgs(node.get()))
      return nullptr;
    return Finish(std::move(node));
  }

  // Joins the parts into one string, so "a.b" is a single name and not an attribute lookup. A "."
  // with no name after it is left unread.
  bool ParseDottedName(std::string* name) {
    if (!ExpectName(name))
      return false;
    while (IsOp(".") && Peek().type == TokenType::kName) {
      Advance();
      *name += "." + Current().text;
      Advance();
    }
    return true;
  }

  // `operand` may be null (filter blocks and block sets).
  ExprPtr ParseFilter(ExprPtr operand) {
    // Each filter wraps the one before: "x|f|g(1)" becomes g applied to f of x, with 1 at position
    // 1. With no "|" here the operand comes back unchanged, so a caller passing null must check
    // for "|" first, or it would take the null for a failure.
    while (IsOp("|")) {
      int line = Current().line;
      Advance();
      ExprPtr node = Make(ExprKind::kFilter, line);
      if (!ParseDottedName(&node->name))
        return nullptr;
      node->args.push_back(std::move(operand));
      if (IsOp("(") && !ParseCallArgs(node.get()))
        return nullptr;
      operand = Finish(std::move(node));
      if (!operand)
        return nullptr;
    }
    return operand;
  }

  // The negation is stored on the node, so "a is not t" is one test and not a test inside kNot.
  ExprPtr ParseTest(ExprPtr operand) {
    int line = Current().line;
    Advance();  // is
    ExprPtr node = Make(ExprKind::kTest, line);
    node->negated = SkipName("not");
    if (!ParseDottedName(&node->name))
      return nullptr;
    node->args.push_back(std::move(operand));
    const Token& token = Current();
    if (IsOp("(")) {
      if (!ParseCallArgs(node.get()))
        return nullptr;
    } else if ((token.type == TokenType::kName ||
                token.type == TokenType::kString ||
                token.type == TokenType::kInteger ||
                token.type == TokenType::kFloat || IsOp("[") || IsOp("{")) &&
               !IsName("else") && !IsName("or") && !IsName("and")) {
      if (IsName("is"))
        return Fail("tests cannot be chained with 'is'");
      // Only a primary with its suffixes is taken, so in "x is t 3 + 1" the argument is 3 and the
      // 1 is added to the result of the test.
      ExprPtr arg = ParsePrimary();
      if (!arg)
        return nullptr;
      arg = ParsePostfix(std::move(arg));
      if (!arg)
        return nullptr;
      node->args.push_back(std::move(arg));
    }
    return Finish(std::move(node));
  }

  // --- Statements --------------------------------------------------------

  bool ParseTarget(Target* target,
                   bool with_namespace,
                   std::initializer_list<std::string_view> extra_end) {
    // "set" allows one attribute as its target, as in "ns.count". The pattern is checked over
    // three tokens before anything is consumed, so a mismatch falls through to the plain form.
    if (with_namespace && Current().type == TokenType::kName &&
        Peek().type == TokenType::kOperator && Peek().text == "." &&
        Peek(2).type == TokenType::kName) {
      target->kind = Target::Kind::kAttribute;
      target->name = Current().text;
      target->attribute = Peek(2).text;
      Advance();
      Advance();
      Advance();
      return true;
    }
    return ParseTargetTuple(target, extra_end, 0);
  }

  bool ParseTargetItem(Target* target, int depth) {
    // Nested targets are bounded by this depth argument and not by NestingScope, and it starts at
    // 0 for each target.
    if (depth > max_nesting_)
      return FailNesting();
    if (Current().type == TokenType::kName) {
      const std::string& name = Current().text;
      // These words parse as constants when read, so a value assigned to them could not be reached
      // by name.
      if (name == "true" || name == "false" || name == "none" ||
          name == "True" || name == "False" || name == "None") {
        return FailBool("cannot assign to " + Describe(Current()));
      }
      target->kind = Target::Kind::kName;
      target->name = name;
      Advance();
      return true;
    }
    if (SkipOp("(")) {
      if (!ParseTargetTuple(target, {}, depth + 1))
        return false;
      return ExpectOp(")");
    }
    return FailBool("cannot assign to " + Describe(Current()));
  }

  // Follows the comma rule of ParseTuple: "a" is a name and "a," a tuple of one. It must also stop
  // at "=", so that "set a, = x" can end after its comma. Unlike a value, a target may not be
  // empty, so "()" is refused.
  bool ParseTargetTuple(Target* target,
                        std::initializer_list<std::string_view> extra_end,
                        int depth) {
    std::vector<Target> items;
    bool is_tuple = false;
    while (true) {
      if (!items.empty() && !ExpectOp(","))
        return false;
      if (IsTupleEnd(extra_end) || IsOp("="))
        break;
      Target item;
      if (!ParseTargetItem(&item, depth))
        return false;
      items.push_back(std::move(item));
      if (IsOp(","))
        is_tuple = true;
      else
        break;
    }
    if (items.empty())
      return FailBool("expected an assignment target, got " +
                      Describe(Current()));
    if (!is_tuple) {
      *target = std::move(items[0]);
      return true;
    }
    target->kind = Target::Kind::kTuple;
    target->items = std::move(items);
    return true;
  }

  // Parses template content until a block tag whose name is one of
  // `end_tags`; leaves that name as the current token and reports it.
  bool ParseBody(std::initializer_list<std::string_view> end_tags,
                 Body* body,
                 std::string_view* found_end) {
    // One level per enclosed body, so tags nested in tags are bounded together with the
    // expressions inside them.
    NestingScope nesting(this);
    if (!nesting.ok())
      return FailNesting();
    while (true) {
      const Token& token = Current();
      switch (token.type) {
        case TokenType::kEnd:
          // The end of input is right only for the template itself. Inside a tag it is an error
          // that lists what was awaited, such as "'endfor' or 'else'".
          if (end_tags.size() == 0)
            return true;
          {
            std::string wanted;
            for (std::string_view tag : end_tags) {
              if (!wanted.empty())
                wanted += " or ";
              wanted += "'" + std::string(tag) + "'";
            }
            return FailBool("unexpected end of template, expected " + wanted);
          }
        case TokenType::kData: {
          auto stmt = std::make_unique<Stmt>(StmtKind::kText, token.line);
          stmt->text = token.text;
          body->push_back(std::move(stmt));
          Advance();
          break;
        }
        case TokenType::kVarBegin: {
          int line = token.line;
          Advance();
          ExprPtr expr = ParseTuple(false, true, {}, false);
          if (!expr)
            return false;
          if (Current().type != TokenType::kVarEnd)
            return FailBool("expected end of print statement, got " +
                            Describe(Current()));
          Advance();
          auto stmt = std::make_unique<Stmt>(StmtKind::kOutput, line);
          stmt->expr = std::move(expr);
          body->push_back(std::move(stmt));
          break;
        }
        case TokenType::kBlockBegin: {
          Advance();
          if (Current().type == TokenType::kName) {
            // End tags must be checked before ParseStatement, which would report "else" or "endif"
            // as unknown. With an empty list, a stray "endif" gets that very error. The "{%" has
            // been consumed by now, so the caller continues from the tag name.
            for (std::string_view tag : end_tags) {
              if (Current().text == tag) {
                *found_end = tag;
                return true;
              }
            }
          }
          // On failure, body keeps the statements parsed so far, so callers must go by the return
          // value.
          std::unique_ptr<Stmt> stmt;
          if (!ParseStatement(&stmt))
            return false;
          body->push_back(std::move(stmt));
          break;
        }
        default:
          return FailBool("unexpected " + Describe(token));
      }
    }
  }

  // Parses a body that ends with `end_tag` and consumes the end tag.
  bool ParseBlockBody(std::string_view end_tag, Body* body) {
    // With a single end tag, found needs no check, as success implies that tag.
    std::string_view found;
    if (!ParseBody({end_tag}, body, &found))
      return false;
    Advance();  // end tag name
    return ExpectBlockEnd();
  }

  // Expects the cursor on the tag name, just after "{%". The method chosen consumes the name
  // itself and everything through its closing tag.
  bool ParseStatement(std::unique_ptr<Stmt>* out) {
    if (Current().type != TokenType::kName)
      return FailBool("expected a tag name, got " + Describe(Current()));
    const std::string name = Current().text;
    const int line = Current().line;
    if (name == "for")
      return ParseFor(line, out);
    if (name == "if")
      return ParseIf(line, out);
    if (name == "set")
      return ParseSet(line, out);
    if (name == "macro")
      return ParseMacro(line, out);
    if (name == "call")
      return ParseCallBlock(line, out);
    if (name == "filter")
      return ParseFilterBlock(line, out);
    if (name == "break" || name == "continue") {
      // Checked while parsing, so a loop exit without a loop is reported even if it would not be
      // reached in a render.
      if (loop_depth_ == 0)
        return FailBool("'" + name + "' outside of a loop");
      Advance();
      if (!ExpectBlockEnd())
        return false;
      *out = std::make_unique<Stmt>(
          name == "break" ? StmtKind::kBreak : StmtKind::kContinue, line);
      return true;
    }
    // These names get their own message in place of "unknown tag"; the parse fails either way.
    if (name == "include" || name == "import" || name == "from" ||
        name == "extends" || name == "block") {
      return FailBool("'" + name + "' is not available in this sandbox");
    }
    return FailBool("unknown tag '" + name + "'");
  }

  bool ParseFor(int line, std::unique_ptr<Stmt>* out) {
    Advance();  // for
    auto stmt = std::make_unique<Stmt>(StmtKind::kFor, line);
    if (!ParseTarget(&stmt->target, false, {"in"}))
      return false;
    if (!SkipName("in"))
      return FailBool("expected 'in', got " + Describe(Current()));
    // Conditionals are off, so in "for x in a if x" the "if" is left for the filter below.
    // "recursive" ends the list so that it gets its own message even after a comma.
    stmt->expr = ParseTuple(false, false, {"recursive"}, false);
    if (!stmt->expr)
      return false;
    if (SkipName("if")) {
      stmt->cond = ParseExpression();
      if (!stmt->cond)
        return false;
    }
    if (IsName("recursive"))
      return FailBool("recursive loops are not supported");
    if (!ExpectBlockEnd())
      return false;
    // Counts only the main body. The "else" part is parsed after the count has dropped, so a
    // "break" there needs an outer loop. The count drops before the result is checked, which keeps
    // it balanced on failure.
    ++loop_depth_;
    std::string_view found;
    bool ok = ParseBody({"endfor", "else"}, &stmt->body, &found);
    --loop_depth_;
    if (!ok)
      return false;
    Advance();
    if (!ExpectBlockEnd())
      return false;
    // An "else" belonging to an inner "if" has been consumed by that tag, so one found here is the
    // loop's. From this point "endfor" is the sole end tag.
    if (found == "else" && !ParseBlockBody("endfor", &stmt->else_body))
      return false;
    *out = std::move(stmt);
    return true;
  }

  bool ParseIf(int line, std::unique_ptr<Stmt>* out) {
    Advance();  // if
    auto stmt = std::make_unique<Stmt>(StmtKind::kIf, line);
    // One round per condition. Branches are siblings in source order, so a long "elif" chain adds
    // no nesting.
    while (true) {
      ExprPtr cond = ParseTuple(false, false, {}, false);
      if (!cond || !ExpectBlockEnd())
        return false;
      Body body;
      std::string_view found;
      if (!ParseBody({"elif", "else", "endif"}, &body, &found))
        return false;
      stmt->branches.emplace_back(std::move(cond), std::move(body));
      Advance();
      // The cursor is now just past "elif", the same position as after "if", so the loop can start
      // over with the next condition.
      if (found == "elif")
        continue;
      if (!ExpectBlockEnd())
        return false;
      // After "else" the body ends at "endif" alone, so a later "elif" is reported as an unknown
      // tag.
      if (found == "else" && !ParseBlockBody("endif", &stmt->else_body))
        return false;
      break;
    }
    *out = std::move(stmt);
    return true;
  }

  // Two forms, told apart by what follows the target. "set x = 1, 2" stores an expression, here a
  // tuple; without "=" the target takes the enclosed body up to "endset".
  bool ParseSet(int line, std::unique_ptr<Stmt>* out) {
    Advance();  // set
    Target target;
    if (!ParseTarget(&target, true, {}))
      return false;
    if (SkipOp("=")) {
      auto stmt = std::make_unique<Stmt>(StmtKind::kSet, line);
      stmt->target = std::move(target);
      stmt->expr = ParseTuple(false, true, {}, false);
      if (!stmt->expr || !ExpectBlockEnd())
        return false;
      *out = std::move(stmt);
      return true;
    }
    auto stmt = std::make_unique<Stmt>(StmtKind::kSetBlock, line);
    stmt->target = std::move(target);
    if (IsOp("|")) {
      // The null operand stands for the body's text. If the tag has no filter, expr stays null.
      stmt->expr = ParseFilter(nullptr);
      if (!stmt->expr)
        return false;
    }
    if (!ExpectBlockEnd() || !ParseBlockBody("endset", &stmt->body))
      return false;
    *out = std::move(stmt);
    return true;
  }

  bool ParseParams(std::vector<MacroParam>* params) {
    if (!ExpectOp("("))
      return false;
    while (!IsOp(")")) {
      if (!params->empty() && !ExpectOp(","))
        return false;
      if (IsOp(")"))
        break;
      MacroParam param;
      if (!ExpectName(&param.name))
        return false;
      if (SkipOp("=")) {
        param.default_value = ParseExpression();
        if (!param.default_value)
          return false;
      } else if (!params->empty() && params->back().default_value) {
        return FailBool("non-default argument follows default argument");
      }
      params->push_back(std::move(param));
    }
    Advance();  // )
    return true;
  }

  // Macro and call bodies: break and continue cannot reach a loop outside
  // them.
  bool ParseMacroBody(Stmt* stmt, std::string_view end_tag) {
    // A macro defined inside a loop starts again from 0, and a "for" within the macro raises it to
    // 1 as usual. The saved count is restored even on failure. Set and filter blocks keep the
    // running count, so "break" is accepted in them inside a loop.
    int saved_loop_depth = loop_depth_;
    loop_depth_ = 0;
    bool ok = ParseBlockBody(end_tag, &stmt->body);
    loop_depth_ = saved_loop_depth;
    return ok;
  }

  bool ParseMacro(int line, std::unique_ptr<Stmt>* out) {
    Advance();  // macro
    auto stmt = std::make_unique<Stmt>(StmtKind::kMacro, line);
    // The operands of || run in order and stop at the first failure, so their order is the syntax:
    // name, parameters, end of tag, body.
    if (!ExpectName(&stmt->name) || !ParseParams(&stmt->params) ||
        !ExpectBlockEnd() || !ParseMacroBody(stmt.get(), "endmacro")) {
      return false;
    }
    *out = std::move(stmt);
    return true;
  }

  bool ParseCallBlock(int line, std::unique_ptr<Stmt>* out) {
    Advance();  // call
    auto stmt = std::make_unique<Stmt>(StmtKind::kCallBlock, line);
    stmt->name = "caller";
    // A "(" right after "call" opens the parameters of the body and not the expression, as in
    // "call(x) f(1)".
    if (IsOp("(") && !ParseParams(&stmt->params))
      return false;
    stmt->expr = ParseExpression();
    if (!stmt->expr)
      return false;
    // The outermost node must be the call, so "f(1)|g" is refused because its outermost node is a
    // filter.
    if (stmt->expr->kind != ExprKind::kCall)
      return FailBool("expected a call after 'call'");
    if (!ExpectBlockEnd() || !ParseMacroBody(stmt.get(), "endcall"))
      return false;
    *out = std::move(stmt);
    return true;
  }

  bool ParseFilterBlock(int line, std::unique_ptr<Stmt>* out) {
    Advance();  // filter
    auto stmt = std::make_unique<Stmt>(StmtKind::kFilterBlock, line);
    // The first filter has no "|" in front of it.
    int filter_line = Current().line;
    ExprPtr node = Make(ExprKind::kFilter, filter_line);
    if (!ParseDottedName(&node->name))
      return false;
    // Holds position 0 for the body's text, as a null operand does in ParseFilter. It must come
    // before the arguments, which then start at 1.
    node->args.push_back(nullptr);
    if (IsOp("(") && !ParseCallArgs(node.get()))
      return false;
    node = Finish(std::move(node));
    if (!node)
      return false;
    // Adds the filters after the first: "filter f|g" gives g wrapped around f. With no "|" the
    // node comes back as it was.
    stmt->expr = ParseFilter(std::move(node));
    if (!stmt->expr || !ExpectBlockEnd() ||
        !ParseBlockBody("endfilter", &stmt->body)) {
      return false;
    }
    *out = std::move(stmt);
    return true;
  }

  // Not owned; the tokens and the error string must outlive the parser.
  const std::vector<Token>& tokens_;
  const int max_nesting_;
  std::string* error_;
  // Index of the current token. Advance is the one place that moves it, and it moves forward only.
  size_t pos_ = 0;
  // Levels open now, changed through NestingScope alone.
  int nesting_ = 0;
  // Loops around the cursor within the current macro or call body.
  int loop_depth_ = 0;
};

}  // namespace

// The token list must be non-empty and end with kEnd. Statements are appended to body without
// clearing it first, and on failure it may hold a partial result.
bool Parse(const std::vector<Token>& tokens,
           int max_nesting,
           Body* body,
           std::string* error) {
  // Needed because FailBool writes only into an empty string; text left from earlier use would
  // hide the new error.
  error->clear();
  Parser parser(tokens, max_nesting, error);
  return parser.ParseTemplate(body);
}

}  // namespace jinja::internal
