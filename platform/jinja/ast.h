#ifndef JINJA_AST_H_
#define JINJA_AST_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "jinja/value.h"

namespace jinja::internal {

enum class ExprKind {
  kConst,    // constant
  kName,     // name
  kList,     // args: items
  kTuple,    // args: items
  kDict,     // args: key, value, key, value, ...
  kGetAttr,  // args[0].name
  kGetItem,  // args[0][args[1]]
  kSlice,    // args[0][args[1]:args[2]:args[3]], each bound may be null
  kCall,     // args[0](args[1...], kwargs)
  kFilter,   // args[0]|name(args[1...], kwargs); args[0] null in filter
             // blocks, where the block's text is the operand
  kTest,     // args[0] is [not] name(args[1...], kwargs)
  kNeg,      // -args[0]
  kPos,      // +args[0]
  kNot,      // not args[0]
  kBinary,   // args[0] op args[1]
  kAnd,      // args[0] and args[1]
  kOr,       // args[0] or args[1]
  kCompare,  // args[0] ops[0] args[1] ops[1] args[2] ...
  kCond,     // args[0] if args[1] else args[2] (args[2] may be null)
};

enum class BinaryOp { kAdd, kSub, kMul, kDiv, kFloorDiv, kMod, kPow, kConcat };
enum class CompareOp { kEq, kNe, kLt, kLe, kGt, kGe, kIn, kNotIn };

struct Expr {
  explicit Expr(ExprKind k, int l) : kind(k), line(l) {}

  ExprKind kind;
  int line;
  // Height of the tree below and including this node.
  int height = 1;
  bool negated = false;
  BinaryOp op = BinaryOp::kAdd;
  Value constant;
  std::string name;
  std::vector<std::unique_ptr<Expr>> args;
  std::vector<std::pair<std::string, std::unique_ptr<Expr>>> kwargs;
  std::vector<CompareOp> compare_ops;
};

// Where a `set` or `for` puts its value.
struct Target {
  enum class Kind { kName, kTuple, kAttribute };
  Kind kind = Kind::kName;
  std::string name;
  std::string attribute;      // kAttribute: name.attribute
  std::vector<Target> items;  // kTuple
};

struct Stmt;
using Body = std::vector<std::unique_ptr<Stmt>>;

struct MacroParam {
  std::string name;
  std::unique_ptr<Expr> default_value;  // may be null
};

enum class StmtKind {
  kText,         // text
  kOutput,       // {{ expr }}
  kIf,           // branches, else_body
  kFor,          // for target in expr [if cond]: body [else else_body]
  kSet,          // set target = expr
  kSetBlock,     // set target [| expr]: body
  kMacro,        // macro name(params): body
  kCallBlock,    // call[(params)] expr: body
  kFilterBlock,  // filter expr: body
  kBreak,
  kContinue,
};

struct Stmt {
  explicit Stmt(StmtKind k, int l) : kind(k), line(l) {}

  StmtKind kind;
  int line;
  std::string text;
  std::unique_ptr<Expr> expr;
  std::unique_ptr<Expr> cond;
  Target target;
  std::vector<std::pair<std::unique_ptr<Expr>, Body>> branches;
  Body body;
  Body else_body;
  std::string name;
  std::vector<MacroParam> params;
};

}  // namespace jinja::internal

#endif  // JINJA_AST_H_
