#ifndef JINJA_INTERPRETER_H_
#define JINJA_INTERPRETER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/time/time.h"
#include "jinja/ast.h"
#include "jinja/limits.h"
#include "jinja/value.h"

namespace jinja::internal {

// Variables of one block of a render: the template's top level, one loop
// iteration or one macro call.
struct Scope {
  explicit Scope(std::shared_ptr<Scope> p) : parent(std::move(p)) {}

  Value* Find(std::string_view name);
  void Set(std::string_view name, Value value);

  std::shared_ptr<Scope> parent;
  std::vector<std::pair<std::string, Value>> vars;
};

struct CallArgs {
  ValueList positional;
  std::vector<std::pair<std::string, Value>> named;
};

struct LoopObject : Object {
  Value items;  // a list
  size_t index0 = 0;
  // The last value passed to loop.changed().
  bool has_changed_value = false;
  Value changed_value;
  size_t length() const { return items.list().size(); }
};

struct CallableObject : Object {
  enum class Kind {
    kGlobal,  // id: a global function
    kMethod,  // id: a method of `self`
    kMacro,   // stmt: a macro or call block, with its closure
    kLoopMethod,
    kCycler,        // self: the items; position: the current one
    kCyclerMethod,  // id: a method of the cycler `self`
    kJoiner,        // self: the separator; used: called before
  };

  Kind kind = Kind::kGlobal;
  int id = 0;
  Value self;
  const Stmt* stmt = nullptr;
  std::shared_ptr<Scope> closure;
  std::string name;
  // The state of a cycler or joiner, which calls change.
  mutable size_t position = 0;
  mutable bool used = false;
};

// The host language's name of a value's type ("str", "int", "dict", ...).
std::string TypeName(const Value& value);

class Renderer {
 public:
  Renderer(const Limits& limits, std::string* error);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer();

  bool Render(const Body& body, const Value& context, std::string* out);

  // For the built-in filters, tests and functions. Each failure records the
  // error and returns false; only the first error is kept.
  bool Fail(const std::string& message);
  // Fails with `message` as the whole error text (raise_exception).
  bool Raise(const std::string& message);
  bool FailUndefined(const Value& undefined);
  bool failed() const { return failed_; }
  // Whether the error came from the template itself (raise_exception).
  bool raised() const { return raised_; }
  // Charges `units` of work against the render's budget.
  bool Charge(size_t units);
  // Charges for `items` list or dict items, or `bytes` of string, built.
  bool ChargeItems(size_t items);
  bool ChargeBytes(size_t bytes);
  static constexpr size_t kUnitsPerItem = 4;
  static constexpr size_t kBytesPerUnit = 8;
  // Checks a string about to be built of `bytes` bytes against the limits.
  bool CheckStringSize(size_t bytes);
  // Makes a list or tuple, checking its size and nesting.
  bool MakeList(ValueList items, bool tuple, Value* out);
  bool MakeDict(ValuePairs items, Value* out);
  bool MakeString(std::string text, Value* out);
  bool MakeNamespace(Value* out);
  const Limits& limits() const { return limits_; }
  // What strftime_now reads (see Options); `clock` may be null.
  void SetClock(const std::function<base::Time()>* clock,
                std::optional<int> utc_offset_minutes) {
    clock_ = clock;
    utc_offset_minutes_ = utc_offset_minutes;
  }
  base::Time Now() const;
  const std::optional<int>& utc_offset_minutes() const {
    return utc_offset_minutes_;
  }

  bool CallValue(const Value& callee, CallArgs args, Value* out);
  // obj.name and obj[key] as templates see them.
  bool GetAttr(const Value& object, std::string_view name, Value* out);
  bool GetItem(const Value& object, const Value& key, Value* out);

  // The items of a value that is iterated over: list and tuple items, dict
  // keys, string characters. Undefined gives nothing.
  bool Iterate(const Value& value, ValueList* items);
  // Host-language str() and repr() of a value.
  bool ToString(const Value& value, std::string* out);
  bool Repr(const Value& value, std::string* out);
  // Equality, ordering and membership, with their cost charged.
  bool Equal(const Value& a, const Value& b, bool* out);
  bool Compare(const Value& a, const Value& b, int* result);
  bool Contains(const Value& container, const Value& item, bool* out);
  // `a + b` as templates see it.
  bool Add(const Value& a, const Value& b, Value* out);

 private:
  enum class Flow { kNormal, kBreak, kContinue, kError };

  class DepthGuard;

  Flow RenderBody(const Body& body);
  Flow RenderStmt(const Stmt& stmt);
  Flow RenderFor(const Stmt& stmt);
  Flow RenderToString(const Body& body, std::string* text);
  bool Emit(std::string_view text);

  bool Eval(const Expr& expr, Value* out);
  bool EvalCallArgs(const Expr& expr, size_t first, CallArgs* args);
  bool EvalBinary(BinaryOp op, const Value& a, const Value& b, Value* out);
  bool EvalCompare(CompareOp op, const Value& a, const Value& b, bool* out);
  bool Slice(const Value& object,
             const Value& start,
             const Value& stop,
             const Value& step,
             Value* out);

  bool Assign(const Target& target, const Value& value);
  bool LookupName(std::string_view name, Value* out);
  bool Repeat(const Value& sequence, int64_t count, Value* out);
  bool CompareOrdered(const Value& a,
                      const Value& b,
                      CompareOp op,
                      int* result);
  bool CallMacro(const CallableObject& macro, CallArgs args, Value* out);

  bool AppendStr(const Value& value, std::string* out, int depth, bool repr);
  bool CompareImpl(const Value& a, const Value& b, int* result, int depth);

  const Limits limits_;
  std::string* error_;
  const std::function<base::Time()>* clock_ = nullptr;
  std::optional<int> utc_offset_minutes_;
  bool failed_ = false;
  bool raised_ = false;

  std::shared_ptr<Scope> scope_;
  std::string* out_ = nullptr;
  // Operand of the filters of a filter block or block set.
  const Value* filter_input_ = nullptr;

  int line_ = 0;
  int depth_ = 0;
  int call_depth_ = 0;
  uint64_t work_ = 0;
  uint64_t loop_iterations_ = 0;
  // Every namespace made during the render; emptied at the end so that
  // namespaces that refer to each other are freed.
  std::vector<std::shared_ptr<NamespaceObject>> namespaces_;
};

}  // namespace jinja::internal

#endif  // JINJA_INTERPRETER_H_
