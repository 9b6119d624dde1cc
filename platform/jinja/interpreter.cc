/*
 * Walks a parsed template tree and writes the resulting text, following Python's rules for values
 * and operators. Render seeds a top scope from the context and runs the body; statements evaluate
 * expressions through Eval, turn the values into text with ToString and append it with Emit. A
 * false return or Flow::kError means stop, and the first message recorded by Fail or Raise is the
 * one reported. Scopes form a parent chain headed by scope_, while out_ points at the current text
 * sink and is swapped to capture blocks and macro bodies. Work, depth, size and iteration counters
 * are shared by the whole render.
 */
#include "jinja/interpreter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "jinja/builtins.h"
#include "jinja/unicode.h"

namespace jinja::internal {

namespace {

// Evaluator frames allowed at once, across blocks, expressions and macro
// calls. Together with the nesting bounds this keeps a render well inside
// a thread's stack.
constexpr int kMaxRenderDepth = 256;

}  // namespace

// These names end up in error messages and printed values, so they follow Python's spelling, such
// as "str" and "NoneType". Macros, cyclers and joiners get their own names; the remaining callable
// kinds share the builtin one.
std::string TypeName(const Value& value) {
  switch (value.type()) {
    case Value::Type::kUndefined:
      return "Undefined";
    case Value::Type::kNone:
      return "NoneType";
    case Value::Type::kBool:
      return "bool";
    case Value::Type::kInt:
      return "int";
    case Value::Type::kFloat:
      return "float";
    case Value::Type::kString:
      return "str";
    case Value::Type::kList:
      return "list";
    case Value::Type::kTuple:
      return "tuple";
    case Value::Type::kDict:
      return "dict";
    case Value::Type::kNamespace:
      return "Namespace";
    case Value::Type::kCallable:
      switch (value.callable()->kind) {
        case CallableObject::Kind::kMacro:
          return "Macro";
        case CallableObject::Kind::kCycler:
          return "Cycler";
        case CallableObject::Kind::kJoiner:
          return "Joiner";
        default:
          return "builtin_function_or_method";
      }
    case Value::Type::kLoop:
      return "LoopContext";
  }
  return "object";
}

// Searches this scope alone; LookupName is what walks the parents. The pointer refers to the
// scope's own storage, so callers copy the value out before the scope can change.
Value* Scope::Find(std::string_view name) {
  for (auto& var : vars) {
    if (var.first == name)
      return &var.second;
  }
  return nullptr;
}

// Overwriting an existing entry keeps one entry per name, which Find relies on because it returns
// the first match.
void Scope::Set(std::string_view name, Value value) {
  if (Value* existing = Find(name)) {
    *existing = std::move(value);
    return;
  }
  vars.emplace_back(std::string(name), std::move(value));
}

// Counts one evaluator frame for its lifetime. The constructor increments even past the limit and
// the destructor undoes it, so the count stays balanced on early returns; the holder must check
// ok() before going deeper. With a limit of 256, the 257th nested frame fails.
class Renderer::DepthGuard {
 public:
  explicit DepthGuard(Renderer* renderer) : renderer_(renderer) {
    ++renderer_->depth_;
  }
  ~DepthGuard() { --renderer_->depth_; }
  bool ok() const {
    if (renderer_->depth_ <= kMaxRenderDepth)
      return true;
    return renderer_->Fail("template recursion is too deep");
  }

 private:
  Renderer* renderer_;
};

namespace {

// Makes `scope` the current scope for as long as it lives, then empties it:
// emptying breaks the reference cycles between a scope and the macros
// defined in it.
class ScopeSwitch {
 public:
  // The new scope is often built from the current one, as in make_shared<Scope>(scope_). That
  // argument is evaluated before saved_ takes the pointer away, so the child still gets its
  // parent.
  ScopeSwitch(std::shared_ptr<Scope>* current, std::shared_ptr<Scope> scope)
      : current_(current), saved_(std::move(*current)), scope_(scope) {
    *current_ = std::move(scope);
  }
  ~ScopeSwitch() {
    // scope_ is a separate owner, so the variables can be emptied here whatever *current_ holds. A
    // macro that outlives this scope, for example one stored in a namespace, afterwards finds the
    // scope empty but can still reach its parents.
    scope_->vars.clear();
    *current_ = std::move(saved_);
  }

 private:
  std::shared_ptr<Scope>* current_;
  std::shared_ptr<Scope> saved_;
  std::shared_ptr<Scope> scope_;
};

}  // namespace

// The error string is written through the pointer when something fails, so it must outlive the
// renderer.
Renderer::Renderer(const Limits& limits, std::string* error)
    : limits_(limits), error_(error) {}

base::Time Renderer::Now() const {
  // Both a null clock_ and an empty function behind it fall back to the real time.
  return clock_ && *clock_ ? (*clock_)() : base::Time::Now();
}

// Gives callers the template's own + with the same overflow, size and undefined checks as an
// expression.
bool Renderer::Add(const Value& a, const Value& b, Value* out) {
  return EvalBinary(BinaryOp::kAdd, a, b, out);
}

// A namespace can hold itself, or a macro whose closure leads back to it, and reference counting
// alone would not free such a cycle. Clearing the attributes breaks it, here for namespaces that
// Render did not get to clear.
Renderer::~Renderer() {
  for (auto& ns : namespaces_)
    ns->Clear();
}

// Appends to whatever *out already holds, and that text counts towards the output limit. On
// failure *out is emptied, so a caller does not see half a rendering. Nothing here resets the
// failure flag or the counters, so a renderer that has failed once fails again.
bool Renderer::Render(const Body& body,
                      const Value& context,
                      std::string* out) {
  auto top = std::make_shared<Scope>(nullptr);
  for (const auto& [key, value] : context.dict()) {
    // Context entries with non-string keys are skipped, because a variable name is a string.
    if (key.is_string())
      top->Set(key.str(), value);
  }
  out_ = out;
  Flow flow;
  {
    // The inner block ends the top scope before the namespaces are cleared, so the top-level
    // variables and macros are dropped first.
    ScopeSwitch use_top(&scope_, top);
    flow = RenderBody(body);
  }
  out_ = nullptr;
  for (auto& ns : namespaces_)
    ns->Clear();
  namespaces_.clear();
  // Some paths stop without recording a message, such as a loop control flow leaving a macro body.
  // This supplies one, so a false result comes with an error text.
  if (flow == Flow::kError && !failed_)
    Fail("the template failed to render");
  if (flow == Flow::kError || failed_) {
    out->clear();
    return false;
  }
  return true;
}

// Keeps the first error, since later ones usually follow from it. It returns false so that callers
// can write return Fail(...). The line comes from line_, which is why evaluators set line_ again
// after visiting children.
bool Renderer::Fail(const std::string& message) {
  if (!failed_) {
    failed_ = true;
    *error_ = "line " + std::to_string(line_) + ": " + message;
  }
  return false;
}

// Like Fail, but the message goes out unchanged with no line prefix, and raised_ lets the two
// kinds be told apart.
bool Renderer::Raise(const std::string& message) {
  if (!failed_) {
    failed_ = true;
    raised_ = true;
    *error_ = message;
  }
  return false;
}

// An undefined value carries the reason it is undefined as its string, for instance "'x' is
// undefined". Reporting it here, at the point of use, lets templates pass missing values around
// and test them without an error.
bool Renderer::FailUndefined(const Value& undefined) {
  const std::string& hint = undefined.str();
  return Fail(hint.empty() ? "undefined value" : hint);
}

// The budget is inclusive: reaching max_work exactly still passes. The units are added before the
// test and not taken back, so once the render is over budget later charges fail too.
bool Renderer::Charge(size_t units) {
  work_ += units;
  if (work_ > limits_.max_work)
    return Fail("the template exceeded its work budget");
  return true;
}

bool Renderer::ChargeItems(size_t items) {
  return Charge(items * kUnitsPerItem);
}

// Integer division rounds down, so text shorter than kBytesPerUnit costs nothing here. Statements
// and expression nodes pay their own unit, which covers loops over tiny strings.
bool Renderer::ChargeBytes(size_t bytes) {
  return Charge(bytes / kBytesPerUnit);
}

// Tests a length without charging, so a caller can refuse a large string before building it.
bool Renderer::CheckStringSize(size_t bytes) {
  if (bytes > limits_.max_output_bytes)
    return Fail("a string exceeded the output size limit");
  return true;
}

bool Renderer::MakeString(std::string text, Value* out) {
  if (!CheckStringSize(text.size()) || !ChargeBytes(text.size()))
    return false;
  *out = Value(std::move(text));
  return true;
}

// The items are paid for first, and the nesting is tested on the finished value because it depends
// on the items. *out is written only after both checks pass. The tuple flag picks the type, since
// both share the list storage.
bool Renderer::MakeList(ValueList items, bool tuple, Value* out) {
  if (!ChargeItems(items.size()))
    return false;
  Value made =
      tuple ? Value::Tuple(std::move(items)) : Value::List(std::move(items));
  if (made.nesting() > limits_.max_value_nesting)
    return Fail("lists and mappings nest too deeply");
  *out = std::move(made);
  return true;
}

// Rejects lists, dicts, namespaces and undefined values as keys. Each non-string key also costs
// one unit per item, because building the dict may compare it with the others: {1: 'a', 'b': 2}
// has one such key and two items, so it adds 2 units to the item cost.
bool Renderer::MakeDict(ValuePairs items, Value* out) {
  if (!ChargeItems(items.size()))
    return false;
  // Keys other than strings are found by a linear search.
  size_t linear_keys = 0;
  for (const auto& item : items) {
    const Value& key = item.first;
    if (!key.is_string())
      ++linear_keys;
    if (key.is_list() || key.is_dict() || key.is_namespace() ||
        key.is_undefined()) {
      return Fail("unhashable type: '" + TypeName(key) + "'");
    }
  }
  if (!Charge(linear_keys * items.size()))
    return false;
  Value made = Value::Dict(std::move(items));
  if (made.nesting() > limits_.max_value_nesting)
    return Fail("lists and mappings nest too deeply");
  *out = std::move(made);
  return true;
}

// Each namespace is remembered in namespaces_ so that Render or the destructor can clear it.
// Entries are not removed during a render, so the limit counts namespaces ever made, not those
// still in use.
bool Renderer::MakeNamespace(Value* out) {
  if (namespaces_.size() >= limits_.max_namespaces)
    return Fail("the template made too many namespaces");
  auto ns = std::make_shared<NamespaceObject>();
  namespaces_.push_back(ns);
  *out = Value::FromObject(Value::Type::kNamespace, std::move(ns));
  return true;
}

// out_ may be a capture buffer rather than the final output, so the size limit holds for each
// buffer by itself. The work charge is what adds up across captures.
bool Renderer::Emit(std::string_view text) {
  if (out_->size() + text.size() > limits_.max_output_bytes)
    return Fail("the output exceeded its size limit");
  if (!ChargeBytes(text.size()))
    return false;
  out_->append(text);
  return true;
}

// --- Statements ------------------------------------------------------------

Renderer::Flow Renderer::RenderBody(const Body& body) {
  DepthGuard guard(this);
  if (!guard.ok())
    return Flow::kError;
  // Stops at the first statement that does not end normally and hands its flow upwards. That is
  // how a break inside nested ifs reaches RenderFor and an error reaches Render. No scope is
  // opened here, so a set inside an if stays visible after it.
  for (const auto& stmt : body) {
    Flow flow = RenderStmt(*stmt);
    if (flow != Flow::kNormal)
      return flow;
  }
  return Flow::kNormal;
}

// Captures what a body writes by pointing out_ at text for the duration. The old sink is restored
// whatever the flow, but text may then be partial, so callers must look at the flow before using
// it.
Renderer::Flow Renderer::RenderToString(const Body& body, std::string* text) {
  std::string* saved = out_;
  out_ = text;
  Flow flow = RenderBody(body);
  out_ = saved;
  return flow;
}

Renderer::Flow Renderer::RenderStmt(const Stmt& stmt) {
  line_ = stmt.line;
  // One unit per statement makes even empty or textless statements count towards the budget.
  if (!Charge(1))
    return Flow::kError;
  switch (stmt.kind) {
    case StmtKind::kText:
      return Emit(stmt.text) ? Flow::kNormal : Flow::kError;
    case StmtKind::kOutput: {
      Value value;
      std::string text;
      // ToString gives an empty string for an undefined value, so printing a missing variable
      // writes nothing and is not an error.
      if (!Eval(*stmt.expr, &value) || !ToString(value, &text) || !Emit(text)) {
        return Flow::kError;
      }
      return Flow::kNormal;
    }
    case StmtKind::kIf:
      // Conditions are evaluated in order up to the first truthy one, so later ones cost nothing
      // and cannot fail. Without an else, else_body is empty and renders as nothing.
      for (const auto& [cond, body] : stmt.branches) {
        Value value;
        if (!Eval(*cond, &value))
          return Flow::kError;
        if (value.IsTruthy())
          return RenderBody(body);
      }
      return RenderBody(stmt.else_body);
    case StmtKind::kFor:
      return RenderFor(stmt);
    case StmtKind::kSet: {
      Value value;
      if (!Eval(*stmt.expr, &value) || !Assign(stmt.target, value))
        return Flow::kError;
      return Flow::kNormal;
    }
    case StmtKind::kSetBlock:
    case StmtKind::kFilterBlock: {
      std::string text;
      // A break or continue inside the block leaves the loop around it
      // before anything is assigned or written.
      Flow flow = RenderToString(stmt.body, &text);
      if (flow != Flow::kNormal)
        return flow;
      // Emit has already charged for this text and bounded its size, so it can be wrapped directly
      // without MakeString.
      Value value(std::move(text));
      if (stmt.expr) {
        // The filter expression has no operand of its own and reads the captured text through
        // filter_input_. The pointer refers to a local, so it is restored before success is even
        // tested; saving the old one lets filter blocks nest.
        const Value* saved = filter_input_;
        filter_input_ = &value;
        Value filtered;
        bool ok = Eval(*stmt.expr, &filtered);
        filter_input_ = saved;
        if (!ok)
          return Flow::kError;
        value = std::move(filtered);
      }
      // A set block stores the filter's result with its type intact, while a filter block has to
      // turn it into text to write it.
      if (stmt.kind == StmtKind::kSetBlock)
        return Assign(stmt.target, value) ? Flow::kNormal : Flow::kError;
      std::string out;
      if (!ToString(value, &out) || !Emit(out))
        return Flow::kError;
      return Flow::kNormal;
    }
    case StmtKind::kMacro: {
      auto macro = std::make_shared<CallableObject>();
      macro->kind = CallableObject::Kind::kMacro;
      macro->stmt = &stmt;
      // The closure is the live scope, not a copy. The macro can therefore call itself and see
      // names set in that scope later on. It also makes the scope and the macro own each other,
      // which ScopeSwitch undoes.
      macro->closure = scope_;
      macro->name = stmt.name;
      scope_->Set(stmt.name,
                  Value::FromObject(Value::Type::kCallable, std::move(macro)));
      return Flow::kNormal;
    }
    // The block's body becomes a macro named caller and is passed to the called macro as a named
    // argument. For {% call box('x') %}hi{% endcall %}, args[0] is box, 'x' is positional, and
    // caller() inside box returns "hi".
    case StmtKind::kCallBlock: {
      auto caller = std::make_shared<CallableObject>();
      caller->kind = CallableObject::Kind::kMacro;
      caller->stmt = &stmt;
      caller->closure = scope_;
      caller->name = "caller";
      const Expr& call = *stmt.expr;
      Value callee;
      CallArgs args;
      if (!Eval(*call.args[0], &callee) || !EvalCallArgs(call, 1, &args))
        return Flow::kError;
      args.named.emplace_back(
          "caller",
          Value::FromObject(Value::Type::kCallable, std::move(caller)));
      Value result;
      std::string text;
      // Evaluating the arguments moved line_, so it is set back before the call can fail.
      line_ = stmt.line;
      if (!CallValue(callee, std::move(args), &result) ||
          !ToString(result, &text) || !Emit(text)) {
        return Flow::kError;
      }
      return Flow::kNormal;
    }
    case StmtKind::kBreak:
      return Flow::kBreak;
    case StmtKind::kContinue:
      return Flow::kContinue;
  }
  return Flow::kNormal;
}

Renderer::Flow Renderer::RenderFor(const Stmt& stmt) {
  Value iterable;
  ValueList items;
  if (!Eval(*stmt.expr, &iterable) || !Iterate(iterable, &items))
    return Flow::kError;
  // Filtering is done before the loop starts, so the loop object counts just the kept items. Each
  // test runs in a throwaway scope with the target assigned but no loop variable, so loop in the
  // condition means that of an outer loop, if there is one.
  if (stmt.cond) {
    ValueList kept;
    for (Value& item : items) {
      if (!Charge(1))
        return Flow::kError;
      Value keep;
      {
        ScopeSwitch use(&scope_, std::make_shared<Scope>(scope_));
        if (!Assign(stmt.target, item) || !Eval(*stmt.cond, &keep))
          return Flow::kError;
      }
      if (keep.IsTruthy())
        kept.push_back(std::move(item));
    }
    items = std::move(kept);
  }
  // Also reached when the filter removed everything. The else body runs outside this loop, so a
  // break in it is returned to the loop around.
  if (items.empty())
    return RenderBody(stmt.else_body);

  // One loop object serves the whole loop and index0 is updated in place, so a template that saves
  // loop sees it advance. list refers into this object, which the local pointer keeps alive.
  auto loop = std::make_shared<LoopObject>();
  loop->items = Value::List(std::move(items));
  Value loop_value = Value::FromObject(Value::Type::kLoop, loop);
  const ValueList& list = loop->items.list();
  Flow result = Flow::kNormal;
  for (size_t i = 0; i < list.size(); ++i) {
    line_ = stmt.line;
    // The counter covers the whole render, so nested loops add up: 10 outer passes with 10 inner
    // ones each make 110 iterations. line_ is put back to the for line first, since the previous
    // body moved it.
    if (++loop_iterations_ > limits_.max_loop_iterations) {
      Fail("the template exceeded its loop iteration limit");
      result = Flow::kError;
      break;
    }
    if (!Charge(1)) {
      result = Flow::kError;
      break;
    }
    loop->index0 = i;
    Flow flow;
    {
      // Each pass gets a fresh scope, so names set in the body vanish before the next pass and an
      // outer x is unchanged by {% set x = x + 1 %}. Changing a namespace attribute is the way to
      // carry a value across passes. The loop variable is set first, so a target named loop
      // replaces it.
      ScopeSwitch use(&scope_, std::make_shared<Scope>(scope_));
      scope_->Set("loop", loop_value);
      if (!Assign(stmt.target, list[i]))
        flow = Flow::kError;
      else
        flow = RenderBody(stmt.body);
    }
    if (flow == Flow::kError) {
      result = Flow::kError;
      break;
    }
    // A break ends here with result still normal, so it does not reach an outer loop. A continue
    // needs no code, because the body has already stopped.
    if (flow == Flow::kBreak)
      break;
  }
  // The remembered value could refer back to the loop object and keep it alive, so it is dropped
  // once the loop is over.
  loop->changed_value = Value();
  return result;
}

bool Renderer::Assign(const Target& target, const Value& value) {
  switch (target.kind) {
    case Target::Kind::kName:
      // Writes to the current scope even if a parent has the name, so an inner set shadows rather
      // than changes the outer variable.
      scope_->Set(target.name, value);
      return true;
    case Target::Kind::kTuple: {
      ValueList items;
      // Unpacking accepts whatever Iterate does: a string yields its characters and a dict its
      // keys.
      if (!Iterate(value, &items))
        return false;
      // Checked before the first assignment, so a mismatch leaves no target half set at this
      // level. Unpacking [1, 2, 3] into a, b gives "too many values to unpack (expected 2, got
      // 3)".
      if (items.size() != target.items.size()) {
        return Fail(std::string(items.size() > target.items.size()
                                    ? "too many values to unpack"
                                    : "not enough values to unpack") +
                    " (expected " + std::to_string(target.items.size()) +
                    ", got " + std::to_string(items.size()) + ")");
      }
      for (size_t i = 0; i < items.size(); ++i) {
        // A target may itself be a tuple, as in a, (b, c), hence the recursion.
        if (!Assign(target.items[i], items[i]))
          return false;
      }
      return true;
    }
    case Target::Kind::kAttribute: {
      Value holder;
      if (!LookupName(target.name, &holder))
        return false;
      NamespaceObject* ns = holder.ns();
      if (!ns)
        return Fail("cannot assign attribute on non-namespace object");
      // The namespace object is shared by the values that refer to it, so the change is seen
      // outside the current scope as well.
      ns->Set(target.attribute, value);
      return true;
    }
  }
  return false;
}

bool Renderer::LookupName(std::string_view name, Value* out) {
  // The innermost scope wins, and globals come last, so a template or context variable can hide a
  // global. A missing name still succeeds and yields an undefined value with a hint, which leaves
  // the decision to fail to whoever uses it.
  for (Scope* scope = scope_.get(); scope; scope = scope->parent.get()) {
    if (Value* found = scope->Find(name)) {
      *out = *found;
      return true;
    }
  }
  if (LookupGlobal(name, out))
    return true;
  *out = Value::Undefined("'" + std::string(name) + "' is undefined");
  return true;
}

// --- Calls -----------------------------------------------------------------

bool Renderer::CallValue(const Value& callee, CallArgs args, Value* out) {
  // Reports the stored hint, such as "'foo' is undefined", which helps more than a message about
  // calling an Undefined.
  if (callee.is_undefined())
    return FailUndefined(callee);
  const CallableObject* callable = callee.callable();
  if (!callable)
    return Fail("'" + TypeName(callee) + "' object is not callable");
  switch (callable->kind) {
    case CallableObject::Kind::kGlobal:
      return CallGlobal(*this, callable->id, args, out);
    case CallableObject::Kind::kMethod:
      return CallMethod(*this, callable->id, callable->self, args, out);
    case CallableObject::Kind::kLoopMethod:
      return CallLoopMethod(*this, callable->id, callable->self, args, out);
    case CallableObject::Kind::kMacro:
      // The arguments are moved here because binding them to parameters consumes them.
      return CallMacro(*callable, std::move(args), out);
    case CallableObject::Kind::kCyclerMethod:
      return CallCyclerMethod(*this, callable->id, callable->self, args, out);
    case CallableObject::Kind::kJoiner:
      return CallJoiner(*this, *callable, args, out);
    // A cycler is stored as a callable object but is used through its attributes, which GetAttr
    // resolves.
    case CallableObject::Kind::kCycler:
      return Fail("'Cycler' object is not callable");
  }
  return false;
}

// Binds positional arguments, then named ones, then defaults, and renders the body into a string
// that becomes the call's value. Surplus arguments are collected in varargs and kwargs instead of
// being rejected.
bool Renderer::CallMacro(const CallableObject& macro,
                         CallArgs args,
                         Value* out) {
  if (call_depth_ >= limits_.max_call_depth)
    return Fail("macro calls nest too deeply");
  const Stmt& stmt = *macro.stmt;
  const std::vector<MacroParam>& params = stmt.params;
  // The parent is the scope where the macro was defined, not the caller's, so a macro does not see
  // the local variables of the place that calls it.
  auto scope = std::make_shared<Scope>(macro.closure);
  std::vector<bool> bound(params.size(), false);
  ValueList varargs;
  for (size_t i = 0; i < args.positional.size(); ++i) {
    if (i < params.size()) {
      scope->Set(params[i].name, std::move(args.positional[i]));
      bound[i] = true;
    } else {
      varargs.push_back(std::move(args.positional[i]));
    }
  }
  ValuePairs kwargs;
  for (auto& [name, value] : args.named) {
    // A call block's body is put straight into the scope, so it does not turn up in kwargs. When
    // the macro being called is itself such a body, a caller argument is treated like other named
    // arguments.
    if (name == "caller" && macro.name != "caller") {
      scope->Set("caller", std::move(value));
      continue;
    }
    // Before C++20 a lambda cannot capture a structured binding, so the name gets an ordinary
    // reference first.
    const std::string& key = name;
    auto param =
        std::find_if(params.begin(), params.end(),
                     [&](const MacroParam& p) { return p.name == key; });
    if (param == params.end()) {
      kwargs.emplace_back(Value(name), std::move(value));
      continue;
    }
    size_t index = static_cast<size_t>(param - params.begin());
    // Catches a parameter given twice: for a macro m(a), the call m(1, a=2) binds a by position
    // and then fails on the name.
    if (bound[index]) {
      return Fail("macro '" + macro.name +
                  "' got multiple values for argument '" + name + "'");
    }
    scope->Set(name, std::move(value));
    bound[index] = true;
  }
  Value varargs_value;
  Value kwargs_value;
  // Going through MakeList and MakeDict charges for the collected arguments and checks their
  // nesting and keys.
  if (!MakeList(std::move(varargs), true, &varargs_value) ||
      !MakeDict(std::move(kwargs), &kwargs_value)) {
    return false;
  }
  scope->Set("varargs", std::move(varargs_value));
  scope->Set("kwargs", std::move(kwargs_value));

  // Raised after the last early return above, so the single decrement below always matches it.
  ++call_depth_;
  bool ok = true;
  std::string text;
  {
    ScopeSwitch use(&scope_, scope);
    // Defaults are evaluated inside the macro's scope, from left to right, so they can use earlier
    // parameters: m(a, b=a) called as m(1) sets b to 1. They are evaluated afresh for each call
    // that needs them.
    for (size_t i = 0; ok && i < params.size(); ++i) {
      if (bound[i])
        continue;
      Value value;
      if (params[i].default_value) {
        ok = Eval(*params[i].default_value, &value);
      } else {
        // A parameter with neither argument nor default becomes undefined with its own hint, so
        // the call goes on until the body needs the value.
        value = Value::Undefined("parameter '" + params[i].name +
                                 "' was not provided");
      }
      if (ok)
        scope_->Set(params[i].name, std::move(value));
    }
    // Anything but a normal end counts as failure, so a break or continue in a macro body cannot
    // act on the loop that called the macro.
    ok = ok && RenderToString(stmt.body, &text) == Flow::kNormal;
  }
  --call_depth_;
  if (!ok)
    return false;
  *out = Value(std::move(text));
  return true;
}

// --- Expressions -----------------------------------------------------------

bool Renderer::EvalCallArgs(const Expr& expr, size_t first, CallArgs* args) {
  // Arguments are evaluated left to right, positional before named. Callers pass first as 1
  // because args[0] holds the callee, the filter's operand or the tested value.
  for (size_t i = first; i < expr.args.size(); ++i) {
    Value value;
    if (!Eval(*expr.args[i], &value))
      return false;
    args->positional.push_back(std::move(value));
  }
  for (const auto& [name, arg] : expr.kwargs) {
    Value value;
    if (!Eval(*arg, &value))
      return false;
    args->named.emplace_back(name, std::move(value));
  }
  return true;
}

// Each node takes one depth frame and one unit of work. The result goes to *out, and a false
// return means an error that the caller must pass on.
bool Renderer::Eval(const Expr& expr, Value* out) {
  DepthGuard guard(this);
  if (!guard.ok() || !Charge(1))
    return false;
  line_ = expr.line;
  switch (expr.kind) {
    case ExprKind::kConst:
      *out = expr.constant;
      return true;
    case ExprKind::kName:
      return LookupName(expr.name, out);
    case ExprKind::kList:
    case ExprKind::kTuple: {
      ValueList items;
      items.reserve(expr.args.size());
      for (const auto& arg : expr.args) {
        Value value;
        if (!Eval(*arg, &value))
          return false;
        items.push_back(std::move(value));
      }
      return MakeList(std::move(items), expr.kind == ExprKind::kTuple, out);
    }
    case ExprKind::kDict: {
      ValuePairs items;
      // Keys and values alternate in args, so each step takes a pair, with the key evaluated
      // before its value.
      for (size_t i = 0; i + 1 < expr.args.size(); i += 2) {
        Value key;
        Value value;
        if (!Eval(*expr.args[i], &key) || !Eval(*expr.args[i + 1], &value))
          return false;
        items.emplace_back(std::move(key), std::move(value));
      }
      return MakeDict(std::move(items), out);
    }
    case ExprKind::kGetAttr: {
      Value object;
      if (!Eval(*expr.args[0], &object))
        return false;
      // Evaluating the object may have moved line_ to another line of a long expression, so it is
      // set back before a lookup that can fail. The cases below do the same.
      line_ = expr.line;
      return GetAttr(object, expr.name, out);
    }
    case ExprKind::kGetItem: {
      Value object;
      Value key;
      if (!Eval(*expr.args[0], &object) || !Eval(*expr.args[1], &key))
        return false;
      line_ = expr.line;
      return GetItem(object, key, out);
    }
    case ExprKind::kSlice: {
      Value object;
      Value bounds[3];
      if (!Eval(*expr.args[0], &object))
        return false;
      // The operands after the object are start, stop and step, with a null pointer for one left
      // out. So x[1:] gives 1, None and None, and Slice picks the defaults.
      for (int i = 0; i < 3; ++i) {
        if (expr.args[i + 1]) {
          if (!Eval(*expr.args[i + 1], &bounds[i]))
            return false;
        } else {
          bounds[i] = Value::None();
        }
      }
      line_ = expr.line;
      return Slice(object, bounds[0], bounds[1], bounds[2], out);
    }
    case ExprKind::kCall: {
      Value callee;
      CallArgs args;
      if (!Eval(*expr.args[0], &callee) || !EvalCallArgs(expr, 1, &args))
        return false;
      line_ = expr.line;
      return CallValue(callee, std::move(args), out);
    }
    case ExprKind::kFilter: {
      Value operand;
      // A null operand marks a filter applied to a block, whose captured text RenderStmt left in
      // filter_input_.
      if (expr.args[0]) {
        if (!Eval(*expr.args[0], &operand))
          return false;
      } else if (filter_input_) {
        operand = *filter_input_;
      }
      CallArgs args;
      if (!EvalCallArgs(expr, 1, &args))
        return false;
      line_ = expr.line;
      return ApplyFilter(*this, expr.name, operand, args, out);
    }
    case ExprKind::kTest: {
      Value operand;
      CallArgs args;
      if (!Eval(*expr.args[0], &operand) || !EvalCallArgs(expr, 1, &args))
        return false;
      line_ = expr.line;
      // The inequality below flips the result when the test is negated: for x is not defined with
      // x defined, result and negated are both true, which gives false.
      bool result;
      if (!ApplyTest(*this, expr.name, operand, args, &result))
        return false;
      *out = Value(result != expr.negated);
      return true;
    }
    case ExprKind::kNeg:
    case ExprKind::kPos: {
      Value operand;
      if (!Eval(*expr.args[0], &operand))
        return false;
      if (operand.is_undefined())
        return FailUndefined(operand);
      bool negate = expr.kind == ExprKind::kNeg;
      if (operand.is_float()) {
        *out = Value(negate ? -operand.float_value() : operand.float_value());
        return true;
      }
      if (operand.is_number()) {
        int64_t i = operand.AsInt();
        // The smallest 64-bit integer has no positive counterpart, so negating it would be
        // undefined behaviour in C++.
        if (negate && i == std::numeric_limits<int64_t>::min())
          return Fail("integer overflow");
        *out = Value(negate ? -i : i);
        return true;
      }
      return Fail(std::string("bad operand type for unary ") +
                  (negate ? "-" : "+") + ": '" + TypeName(operand) + "'");
    }
    case ExprKind::kNot: {
      Value operand;
      if (!Eval(*expr.args[0], &operand))
        return false;
      *out = Value(!operand.IsTruthy());
      return true;
    }
    case ExprKind::kAnd:
    case ExprKind::kOr: {
      Value left;
      if (!Eval(*expr.args[0], &left))
        return false;
      bool truthy = left.IsTruthy();
      // The result is one of the operands, not a bool. A falsy left side settles and, a truthy one
      // settles or, and the right side is then not evaluated. For '' or 'x', both sides of the
      // inequality are false, so the right side gives 'x'.
      if ((expr.kind == ExprKind::kAnd) != truthy) {
        *out = std::move(left);
        return true;
      }
      return Eval(*expr.args[1], out);
    }
    case ExprKind::kBinary: {
      Value left;
      Value right;
      if (!Eval(*expr.args[0], &left) || !Eval(*expr.args[1], &right))
        return false;
      line_ = expr.line;
      return EvalBinary(expr.op, left, right, out);
    }
    case ExprKind::kCompare: {
      Value left;
      if (!Eval(*expr.args[0], &left))
        return false;
      // Comparisons chain: in 1 < x < 5, x is evaluated once and becomes the left side of the
      // second test. The first false result ends the chain, so later operands are not evaluated.
      for (size_t i = 0; i < expr.compare_ops.size(); ++i) {
        Value right;
        if (!Eval(*expr.args[i + 1], &right))
          return false;
        line_ = expr.line;
        bool result;
        if (!EvalCompare(expr.compare_ops[i], left, right, &result))
          return false;
        if (!result) {
          *out = Value(false);
          return true;
        }
        left = std::move(right);
      }
      *out = Value(true);
      return true;
    }
    case ExprKind::kCond: {
      Value cond;
      // args[1] is the condition, args[0] the value when it holds and args[2] the else value or
      // null. The branch not taken is not evaluated, so it may contain something that would fail.
      if (!Eval(*expr.args[1], &cond))
        return false;
      if (cond.IsTruthy())
        return Eval(*expr.args[0], out);
      if (expr.args[2])
        return Eval(*expr.args[2], out);
      *out = Value::Undefined(
          "the inline if-expression evaluated to false and no else section "
          "was defined");
      return true;
    }
  }
  return Fail("unknown expression");
}

namespace {

bool AddOverflows(int64_t a, int64_t b, int64_t* out) {
  // The compiler builtin returns true when the exact result does not fit in 64 bits, and avoids
  // the undefined behaviour of a plain signed overflow.
  return __builtin_add_overflow(a, b, out);
}
bool SubOverflows(int64_t a, int64_t b, int64_t* out) {
  return __builtin_sub_overflow(a, b, out);
}
bool MulOverflows(int64_t a, int64_t b, int64_t* out) {
  return __builtin_mul_overflow(a, b, out);
}

// Used in error messages, so the text must match what a template author writes.
const char* OperatorText(BinaryOp op) {
  switch (op) {
    case BinaryOp::kAdd:
      return "+";
    case BinaryOp::kSub:
      return "-";
    case BinaryOp::kMul:
      return "*";
    case BinaryOp::kDiv:
      return "/";
    case BinaryOp::kFloorDiv:
      return "//";
    case BinaryOp::kMod:
      return "%";
    case BinaryOp::kPow:
      return "**";
    case BinaryOp::kConcat:
      return "~";
  }
  return "?";
}

}  // namespace

// Python treats a negative count as zero, which gives an empty result of the same type.
bool Renderer::Repeat(const Value& sequence, int64_t count, Value* out) {
  if (count < 0)
    count = 0;
  if (sequence.is_string()) {
    const std::string& text = sequence.str();
    // Dividing the limit avoids a product that could overflow. With a limit of 100 and 3 bytes of
    // text, 100 / 3 is 33, so 33 copies (99 bytes) pass and 34 (102 bytes) are refused before
    // memory is reserved.
    if (!text.empty() &&
        static_cast<uint64_t>(count) > limits_.max_output_bytes / text.size()) {
      // Asking for one byte more than allowed produces the usual size error and its false return.
      return CheckStringSize(limits_.max_output_bytes + 1);
    }
    std::string result;
    result.reserve(text.size() * count);
    for (int64_t i = 0; i < count; ++i)
      result += text;
    return MakeString(std::move(result), out);
  }
  const ValueList& items = sequence.list();
  // The same division, now in work units: the count must not exceed what the entire budget could
  // pay for at this list length. This keeps the product charged below from overflowing.
  if (!items.empty() && static_cast<uint64_t>(count) >
                            limits_.max_work / kUnitsPerItem / items.size()) {
    return Charge(limits_.max_work + 1);
  }
  // Pays for the copying before it happens. MakeList charges once more for the finished list.
  if (!ChargeItems(items.size() * count))
    return false;
  ValueList result;
  result.reserve(items.size() * count);
  for (int64_t i = 0; i < count; ++i)
    result.insert(result.end(), items.begin(), items.end());
  return MakeList(std::move(result), sequence.is_tuple(), out);
}

bool Renderer::EvalBinary(BinaryOp op,
                          const Value& a,
                          const Value& b,
                          Value* out) {
  // Handled before the undefined checks because ~ joins the text of whatever it is given, and an
  // undefined value contributes an empty string.
  if (op == BinaryOp::kConcat) {
    std::string left;
    std::string right;
    if (!ToString(a, &left) || !ToString(b, &right))
      return false;
    if (!CheckStringSize(left.size() + right.size()))
      return false;
    left += right;
    return MakeString(std::move(left), out);
  }
  if (a.is_undefined())
    return FailUndefined(a);
  if (b.is_undefined())
    return FailUndefined(b);
  auto unsupported = [&]() {
    return Fail(std::string("unsupported operand type(s) for ") +
                OperatorText(op) + ": '" + TypeName(a) + "' and '" +
                TypeName(b) + "'");
  };
  if (a.is_number() && b.is_number()) {
    // One float operand is enough to switch the whole operation to doubles, so 1 + 0.5 is 1.5. The
    // integer path reports overflow instead of wrapping.
    bool ints = !a.is_float() && !b.is_float();
    int64_t x = a.AsInt();
    int64_t y = b.AsInt();
    double dx = a.AsDouble();
    double dy = b.AsDouble();
    int64_t r;
    switch (op) {
      case BinaryOp::kAdd:
        if (!ints) {
          *out = Value(dx + dy);
        } else if (AddOverflows(x, y, &r)) {
          return Fail("integer overflow");
        } else {
          *out = Value(r);
        }
        return true;
      case BinaryOp::kSub:
        if (!ints) {
          *out = Value(dx - dy);
        } else if (SubOverflows(x, y, &r)) {
          return Fail("integer overflow");
        } else {
          *out = Value(r);
        }
        return true;
      case BinaryOp::kMul:
        if (!ints) {
          *out = Value(dx * dy);
        } else if (MulOverflows(x, y, &r)) {
          return Fail("integer overflow");
        } else {
          *out = Value(r);
        }
        return true;
      // Division gives a float even for two integers, so 7 / 2 is 3.5. Testing the double form of
      // the divisor covers integer zero too.
      case BinaryOp::kDiv:
        if (dy == 0.0)
          return Fail("division by zero");
        *out = Value(dx / dy);
        return true;
      case BinaryOp::kFloorDiv:
      case BinaryOp::kMod:
        if (ints) {
          if (y == 0)
            return Fail("integer division or modulo by zero");
          // Dividing the smallest 64-bit integer by -1 overflows in C++, for the remainder as well
          // as the quotient. The remainder by -1 is 0 whatever x is, and the quotient is a checked
          // negation.
          if (y == -1) {
            if (op == BinaryOp::kMod) {
              *out = Value(int64_t{0});
              return true;
            }
            if (x == std::numeric_limits<int64_t>::min())
              return Fail("integer overflow");
            *out = Value(-x);
            return true;
          }
          int64_t q = x / y;
          int64_t m = x % y;
          // C++ rounds the quotient towards zero, while Python rounds down. For -7 and 2, C++
          // gives q = -3 and m = -1; the signs of m and y differ, so they become -4 and 1, and q *
          // y + m is still -7.
          if (m != 0 && ((m < 0) != (y < 0))) {
            q -= 1;
            m += y;
          }
          *out = Value(op == BinaryOp::kMod ? m : q);
          return true;
        }
        if (dy == 0.0)
          return Fail("float division by zero");
        if (op == BinaryOp::kMod) {
          double m = std::fmod(dx, dy);
          // fmod takes the sign of the dividend, but the result here must follow the divisor: -7.5
          // % 2.0 starts as -1.5 and becomes 0.5. A zero remainder also takes the divisor's sign.
          if (m != 0.0 && ((m < 0) != (dy < 0)))
            m += dy;
          else if (m == 0.0)
            m = std::copysign(0.0, dy);
          *out = Value(m);
        } else {
          *out = Value(std::floor(dx / dy));
        }
        return true;
      case BinaryOp::kPow:
        // A negative exponent skips this branch and is computed in doubles, so 2 ** -1 is 0.5.
        if (ints && y >= 0) {
          int64_t result = 1;
          int64_t base = x;
          int64_t exponent = y;
          // Multiplies in base wherever the exponent has a set bit and squares base between bits.
          // For 3 ** 5, result becomes 3, base goes to 9 and 81, and the last bit gives 3 * 81 =
          // 243.
          while (exponent > 0) {
            if (exponent & 1) {
              if (MulOverflows(result, base, &result))
                return Fail("integer overflow");
            }
            exponent >>= 1;
            // The square is skipped once no bits remain, because it would not be used and could
            // overflow by itself: 2 ** 62 fits, but its last base, 2 ** 32, squared does not.
            if (exponent > 0 && MulOverflows(base, base, &base))
              return Fail("integer overflow");
          }
          *out = Value(result);
          return true;
        }
        if (dx == 0.0 && dy < 0)
          return Fail("0.0 cannot be raised to a negative power");
        // A negative base with a fractional exponent has no real result, and pow would return NaN
        // for it.
        if (dx < 0 && dy != std::floor(dy))
          return Fail("complex results are not supported");
        *out = Value(std::pow(dx, dy));
        return true;
      case BinaryOp::kConcat:
        break;
    }
    return unsupported();
  }
  switch (op) {
    case BinaryOp::kAdd:
      if (a.is_string() && b.is_string()) {
        if (!CheckStringSize(a.str().size() + b.str().size()))
          return false;
        return MakeString(a.str() + b.str(), out);
      }
      // Both sides must be of the same type, so a list plus a tuple fails below. The left items
      // are copied first, which leaves both operands unchanged.
      if ((a.is_list() && b.is_list()) || (a.is_tuple() && b.is_tuple())) {
        ValueList items = a.list();
        items.insert(items.end(), b.list().begin(), b.list().end());
        return MakeList(std::move(items), a.is_tuple(), out);
      }
      if (a.is_string() || a.is_list() || a.is_tuple()) {
        return Fail("can only concatenate " + TypeName(a) + " (not \"" +
                    TypeName(b) + "\") to " + TypeName(a));
      }
      return unsupported();
    case BinaryOp::kMul:
      // The count may stand on either side, so 'ab' * 2 and 2 * 'ab' both give 'abab'. Floats are
      // not accepted as counts.
      if ((a.is_string() || a.is_sequence()) && (b.is_int() || b.is_bool()))
        return Repeat(a, b.AsInt(), out);
      if ((b.is_string() || b.is_sequence()) && (a.is_int() || a.is_bool()))
        return Repeat(b, a.AsInt(), out);
      return unsupported();
    case BinaryOp::kMod:
      if (a.is_string())
        return PercentFormat(*this, a.str(), b, out);
      return unsupported();
    default:
      return unsupported();
  }
}

bool Renderer::EvalCompare(CompareOp op,
                           const Value& a,
                           const Value& b,
                           bool* out) {
  // Equality and membership are settled first because they also work for values that have no
  // order. Comparing the outcome with the positive operator inverts it for != and not in.
  // Membership swaps the operands, as the container is on the right.
  switch (op) {
    case CompareOp::kEq:
    case CompareOp::kNe: {
      bool equal;
      if (!Equal(a, b, &equal))
        return false;
      *out = equal == (op == CompareOp::kEq);
      return true;
    }
    case CompareOp::kIn:
    case CompareOp::kNotIn: {
      bool found;
      if (!Contains(b, a, &found))
        return false;
      *out = found == (op == CompareOp::kIn);
      return true;
    }
    default:
      break;
  }
  int order;
  if (!CompareOrdered(a, b, op, &order))
    return false;
  switch (op) {
    case CompareOp::kLt:
      *out = order < 0;
      break;
    case CompareOp::kLe:
      *out = order <= 0;
      break;
    case CompareOp::kGt:
      *out = order > 0;
      break;
    default:
      *out = order >= 0;
      break;
  }
  return true;
}

// The operator affects just the wording of the error; the order itself is the same for each of the
// four.
bool Renderer::CompareOrdered(const Value& a,
                              const Value& b,
                              CompareOp op,
                              int* result) {
  if (a.is_undefined())
    return FailUndefined(a);
  if (b.is_undefined())
    return FailUndefined(b);
  const char* text = op == CompareOp::kLt   ? "<"
                     : op == CompareOp::kLe ? "<="
                     : op == CompareOp::kGt ? ">"
                                            : ">=";
  if (!CompareImpl(a, b, result, 0)) {
    // CompareImpl returns false both for a failure it has reported and for types without an order.
    // The flag separates them, so the type message is produced only for the latter.
    if (failed_)
      return false;
    return Fail(std::string("'") + text +
                "' not supported between instances of '" + TypeName(a) +
                "' and '" + TypeName(b) + "'");
  }
  return true;
}

// Passing kLt makes a failure read like a failed < between the two values, as it does when Python
// sorts.
bool Renderer::Compare(const Value& a, const Value& b, int* result) {
  return CompareOrdered(a, b, CompareOp::kLt, result);
}

// Returns false without an error when the values cannot be ordered.
bool Renderer::CompareImpl(const Value& a,
                           const Value& b,
                           int* result,
                           int depth) {
  if (depth > limits_.max_value_nesting)
    return Fail("lists and mappings nest too deeply");
  if (a.is_number() && b.is_number()) {
    if (!a.is_float() && !b.is_float()) {
      int64_t x = a.AsInt();
      int64_t y = b.AsInt();
      *result = x < y ? -1 : x > y ? 1 : 0;
    } else {
      double x = a.AsDouble();
      double y = b.AsDouble();
      *result = x < y ? -1 : x > y ? 1 : 0;
    }
    return true;
  }
  if (a.is_string() && b.is_string()) {
    // A comparison reads no further than the end of the shorter string, so that length is the
    // cost.
    if (!ChargeBytes(std::min(a.str().size(), b.str().size())))
      return false;
    // Strings are compared byte by byte, which for valid UTF-8 gives the same order as comparing
    // code points.
    int c = a.str().compare(b.str());
    *result = c < 0 ? -1 : c > 0 ? 1 : 0;
    return true;
  }
  if ((a.is_list() && b.is_list()) || (a.is_tuple() && b.is_tuple())) {
    const ValueList& x = a.list();
    const ValueList& y = b.list();
    // The first unequal pair decides, so [1, 2] comes before [1, 3]. Equal pairs are skipped
    // without being ordered, which lets [None, 1] be compared with [None, 2] although None has no
    // order. If one list is a prefix of the other, the shorter comes first.
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
      bool equal;
      if (!Equal(x[i], y[i], &equal))
        return false;
      if (equal)
        continue;
      return CompareImpl(x[i], y[i], result, depth + 1);
    }
    *result = x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
    return true;
  }
  return false;
}

bool Renderer::Contains(const Value& container, const Value& item, bool* out) {
  switch (container.type()) {
    // A missing container holds nothing, so a test like 'x' in missing is false rather than an
    // error.
    case Value::Type::kUndefined:
      *out = false;
      return true;
    case Value::Type::kString:
      if (!item.is_string()) {
        return Fail("'in <string>' requires string as left operand, not " +
                    TypeName(item));
      }
      if (!ChargeBytes(container.str().size()))
        return false;
      *out = container.str().find(item.str()) != std::string::npos;
      return true;
    case Value::Type::kList:
    case Value::Type::kTuple: {
      *out = false;
      // Equals adds up its own cost, since elements may be long or nested. The scan stops at the
      // first match, so just the comparisons made are charged.
      size_t cost = 0;
      for (const Value& element : container.list()) {
        if (element.Equals(item, &cost)) {
          *out = true;
          break;
        }
      }
      return Charge(cost);
    }
    case Value::Type::kDict:
      // Membership looks at keys, not values. A non-string key is found by a linear search, so the
      // size of the dict is charged first.
      if (!item.is_string() && !Charge(container.dict().size()))
        return false;
      *out = container.Find(item) != nullptr;
      return true;
    default:
      return Fail("argument of type '" + TypeName(container) +
                  "' is not iterable");
  }
}

namespace {

// Python's slice index normalisation.
bool SliceBound(const Value& bound,
                int64_t length,
                int64_t step,
                bool is_start,
                int64_t* out) {
  // An omitted bound means the end where the walk starts or finishes. With a negative step that is
  // the last element for the start, and -1, one place before the first element, for the stop.
  if (bound.is_none()) {
    if (step < 0)
      *out = is_start ? length - 1 : -1;
    else
      *out = is_start ? 0 : length;
    return true;
  }
  // Returns false without a message; Slice words the error for both bounds.
  if (!bound.is_int() && !bound.is_bool())
    return false;
  int64_t value = bound.AsInt();
  if (value < 0) {
    // Negative bounds count from the end and are then clamped. With length 5 and step 1, -2
    // becomes 3, while -9 becomes -1 and then 0. With a negative step, -9 stays at -1, so the walk
    // may run through index 0.
    value = value < -length ? -1 : value + length;
    if (value < 0)
      value = step < 0 ? -1 : 0;
  } else if (value >= length) {
    // A bound past the end is clamped to the length going forwards, or to the last element going
    // backwards.
    value = step < 0 ? length - 1 : length;
  }
  *out = value;
  return true;
}

}  // namespace

bool Renderer::Slice(const Value& object,
                     const Value& start,
                     const Value& stop,
                     const Value& step_value,
                     Value* out) {
  if (object.is_undefined())
    return FailUndefined(object);
  // Values that cannot be sliced give an undefined result with a hint, while slicing an undefined
  // value fails at once.
  if (!object.is_string() && !object.is_sequence()) {
    *out = Value::Undefined("'" + TypeName(object) +
                            "' object is not subscriptable");
    return true;
  }
  int64_t step = 1;
  if (!step_value.is_none()) {
    if (!step_value.is_int() && !step_value.is_bool())
      return Fail("slice indices must be integers or None");
    step = step_value.AsInt();
    if (step == 0)
      return Fail("slice step cannot be zero");
  }
  // Strings are indexed by code point, not by byte, so they are decoded first. For "héllo"[1:3],
  // the length is 5 and the walk from 1 to 3 gives "él", although é takes two bytes.
  std::vector<uint32_t> code_points;
  if (object.is_string()) {
    if (!ChargeBytes(object.str().size()))
      return false;
    code_points = unicode::Decode(object.str());
  }
  const int64_t length = object.is_string()
                             ? static_cast<int64_t>(code_points.size())
                             : static_cast<int64_t>(object.list().size());
  int64_t begin;
  int64_t end;
  if (!SliceBound(start, length, step, true, &begin) ||
      !SliceBound(stop, length, step, false, &end)) {
    return Fail("slice indices must be integers or None");
  }
  if (object.is_string()) {
    std::string result;
    for (int64_t i = begin; step > 0 ? i < end : i > end; i += step)
      unicode::Append(&result, code_points[static_cast<size_t>(i)]);
    return MakeString(std::move(result), out);
  }
  const ValueList& items = object.list();
  ValueList result;
  for (int64_t i = begin; step > 0 ? i < end : i > end; i += step)
    result.push_back(items[static_cast<size_t>(i)]);
  return MakeList(std::move(result), object.is_tuple(), out);
}

// --- Attributes and items --------------------------------------------------

bool Renderer::GetAttr(const Value& object, std::string_view name, Value* out) {
  if (object.is_undefined())
    return FailUndefined(object);
  // A missing attribute is not an error at this point: the call succeeds with an undefined value,
  // so a template can test it. Going one step further, as in x.y.z with y missing, then fails with
  // this hint.
  auto missing = [&]() {
    *out = Value::Undefined("'" + TypeName(object) +
                            " object' has no attribute '" + std::string(name) +
                            "'");
    return true;
  };
  // Attributes that begin with an underscore are the host language's
  // internals and never reachable.
  if (name.empty() || name[0] == '_')
    return missing();
  if (object.is_loop())
    return LoopAttribute(*this, object, name, out);
  if (object.is_callable() &&
      object.callable()->kind == CallableObject::Kind::kCycler) {
    return CyclerAttribute(*this, object, name, out);
  }
  // A tuple flagged as a group offers its two elements by name, with grouper at index 0 and list
  // at index 1. Other names go on to the ordinary tuple methods.
  if (object.is_tuple() &&
      static_cast<const ListObject*>(object.object().get())->group) {
    if (name == "grouper" || name == "list") {
      *out = object.list()[name == "grouper" ? 0 : 1];
      return true;
    }
  }
  // Namespaces answer from their attributes alone and do not reach the method lookup below.
  if (object.is_namespace()) {
    if (Value* found = object.ns()->Find(name)) {
      *out = *found;
      return true;
    }
    return missing();
  }
  // Methods come before dict keys, so d.items is the method even if d has a key "items".
  // d['items'] reaches the key, because GetItem looks there first.
  int method = FindMethod(object, name);
  if (method >= 0) {
    auto bound = std::make_shared<CallableObject>();
    bound->kind = CallableObject::Kind::kMethod;
    bound->id = method;
    // The bound method holds its own Value for the object, so it can be stored and called later.
    bound->self = object;
    bound->name = std::string(name);
    *out = Value::FromObject(Value::Type::kCallable, std::move(bound));
    return true;
  }
  if (object.is_dict()) {
    if (const Value* found = object.Find(name)) {
      *out = *found;
      return true;
    }
  }
  return missing();
}

bool Renderer::GetItem(const Value& object, const Value& key, Value* out) {
  if (object.is_undefined())
    return FailUndefined(object);
  if (object.is_dict()) {
    // String keys skip this charge; other keys are searched for linearly.
    if (!key.is_string() && !Charge(object.dict().size()))
      return false;
    if (const Value* found = object.Find(key)) {
      *out = *found;
      return true;
    }
  } else if ((object.is_sequence() || object.is_string()) &&
             (key.is_int() || key.is_bool())) {
    // A negative index counts from the end. Outside the range the result is undefined: for [1,
    // 2][-3], -3 + 2 is -1, and the hint says "'list object' has no element -3" with the index as
    // written.
    int64_t index = key.AsInt();
    if (object.is_string()) {
      if (!ChargeBytes(object.str().size()))
        return false;
      // UTF-8 characters vary in length, so the whole string is decoded, and paid for, to find one
      // of them.
      std::vector<uint32_t> code_points = unicode::Decode(object.str());
      int64_t length = static_cast<int64_t>(code_points.size());
      if (index < 0)
        index += length;
      if (index >= 0 && index < length) {
        std::string ch;
        unicode::Append(&ch, code_points[static_cast<size_t>(index)]);
        *out = Value(std::move(ch));
        return true;
      }
    } else {
      const ValueList& items = object.list();
      int64_t length = static_cast<int64_t>(items.size());
      if (index < 0)
        index += length;
      if (index >= 0 && index < length) {
        *out = items[static_cast<size_t>(index)];
        return true;
      }
    }
    *out =
        Value::Undefined("'" + TypeName(object) + " object' has no element " +
                         std::to_string(key.AsInt()));
    return true;
  }
  // Reached for a string key that is not in the dict, or on an object of another type, so
  // x['name'] can still find a method or attribute.
  if (key.is_string())
    return GetAttr(object, key.str(), out);
  *out = Value::Undefined("'" + TypeName(object) + " object' has no element");
  return true;
}

// --- Conversions -----------------------------------------------------------

bool Renderer::Iterate(const Value& value, ValueList* items) {
  // Fills items with copies of the values to walk over: elements, dict keys or single characters.
  // Undefined counts as empty, so a for loop over a missing variable runs its else body.
  switch (value.type()) {
    case Value::Type::kUndefined:
      items->clear();
      return true;
    case Value::Type::kList:
    case Value::Type::kTuple:
      *items = value.list();
      break;
    case Value::Type::kDict:
      items->clear();
      items->reserve(value.dict().size());
      for (const auto& item : value.dict())
        items->push_back(item.first);
      break;
    case Value::Type::kString: {
      items->clear();
      const std::string& text = value.str();
      size_t pos = 0;
      while (pos < text.size()) {
        // DecodeNext moves pos past one character, and the bytes between start and pos are taken
        // as they stand, without being encoded again.
        size_t start = pos;
        unicode::DecodeNext(text, &pos);
        items->push_back(Value(text.substr(start, pos - start)));
      }
      break;
    }
    default:
      return Fail("'" + TypeName(value) + "' object is not iterable");
  }
  return ChargeItems(items->size());
}

// A string at the top level is copied without quotes, while strings inside containers are quoted,
// so ['a'] prints as ['a'] and 'a' as a. *out is cleared first.
bool Renderer::ToString(const Value& value, std::string* out) {
  out->clear();
  if (value.is_string()) {
    *out = value.str();
    return ChargeBytes(out->size());
  }
  return AppendStr(value, out, 0, false) && ChargeBytes(out->size());
}

bool Renderer::Repr(const Value& value, std::string* out) {
  out->clear();
  return AppendStr(value, out, 0, true) && ChargeBytes(out->size());
}

// The cost is known only after the comparison, so it is charged afterwards, and *out must be
// ignored if that fails.
bool Renderer::Equal(const Value& a, const Value& b, bool* out) {
  size_t cost = 0;
  *out = a.Equals(b, &cost);
  return Charge(cost);
}

bool Renderer::AppendStr(const Value& value,
                         std::string* out,
                         int depth,
                         bool repr) {
  // A namespace can be assigned to one of its own attributes, and printing it would recurse
  // without end if the depth were not limited.
  if (depth > limits_.max_value_nesting)
    return Fail("lists and mappings nest too deeply to print");
  // Tested on entry for each nested value, so a growing print stops between elements instead of at
  // the very end.
  if (!CheckStringSize(out->size()))
    return false;
  switch (value.type()) {
    case Value::Type::kUndefined:
      // Within a container an undefined value is named, because an empty gap would make the list
      // hard to read.
      if (repr)
        out->append("Undefined");
      return true;
    case Value::Type::kNone:
      out->append("None");
      return true;
    case Value::Type::kBool:
      out->append(value.bool_value() ? "True" : "False");
      return true;
    case Value::Type::kInt:
      out->append(std::to_string(value.int_value()));
      return true;
    case Value::Type::kFloat:
      out->append(unicode::FormatFloat(value.float_value()));
      return true;
    case Value::Type::kString:
      if (repr)
        out->append(unicode::Repr(value.str()));
      else
        out->append(value.str());
      return true;
    case Value::Type::kList:
    case Value::Type::kTuple: {
      bool tuple = value.is_tuple();
      const ValueList& items = value.list();
      if (!Charge(items.size()))
        return false;
      out->push_back(tuple ? '(' : '[');
      for (size_t i = 0; i < items.size(); ++i) {
        if (i)
          out->append(", ");
        if (!AppendStr(items[i], out, depth + 1, true))
          return false;
      }
      // A one-element tuple needs its comma, as in (1,), or it would read as a bracketed value.
      if (tuple && items.size() == 1)
        out->push_back(',');
      out->push_back(tuple ? ')' : ']');
      return true;
    }
    case Value::Type::kDict:
    case Value::Type::kNamespace: {
      // Both kinds store key and value pairs, so they share the loop; a namespace just gains the
      // surrounding <Namespace {...}>.
      const ValuePairs& items =
          value.is_dict() ? value.dict() : value.ns()->attrs;
      if (!Charge(items.size()))
        return false;
      if (value.is_namespace())
        out->append("<Namespace ");
      out->push_back('{');
      for (size_t i = 0; i < items.size(); ++i) {
        if (i)
          out->append(", ");
        if (!AppendStr(items[i].first, out, depth + 1, true))
          return false;
        out->append(": ");
        if (!AppendStr(items[i].second, out, depth + 1, true))
          return false;
      }
      out->push_back('}');
      if (value.is_namespace())
        out->push_back('>');
      return true;
    }
    case Value::Type::kCallable: {
      const CallableObject* callable = value.callable();
      if (callable->kind == CallableObject::Kind::kMacro)
        out->append("<Macro '" + callable->name + "'>");
      else if (callable->kind == CallableObject::Kind::kCycler ||
               callable->kind == CallableObject::Kind::kJoiner)
        out->append("<" + TypeName(value) + " object>");
      else
        out->append("<built-in function " + callable->name + ">");
      return true;
    }
    case Value::Type::kLoop: {
      LoopObject* loop = value.loop();
      // index0 counts from zero and the printed position from one, so the first of three passes
      // shows as <LoopContext 1/3>.
      out->append("<LoopContext " + std::to_string(loop->index0 + 1) + "/" +
                  std::to_string(loop->length()) + ">");
      return true;
    }
  }
  return true;
}

}  // namespace jinja::internal
