#ifndef JINJA_VALUE_H_
#define JINJA_VALUE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace jinja {

class Value;
using ValueList = std::vector<Value>;
using ValuePairs = std::vector<std::pair<Value, Value>>;

namespace internal {
struct Object;
struct DictObject;
struct NamespaceObject;
struct CallableObject;
struct LoopObject;
}  // namespace internal

// A template value. Scalars are held inline; strings, lists and mappings are
// immutable and shared, so copying a value is cheap. Namespaces are the only
// mutable objects a template can make. Strings are UTF-8.
class Value {
 public:
  enum class Type : uint8_t {
    kUndefined,
    kNone,
    kBool,
    kInt,
    kFloat,
    kString,
    kList,
    kTuple,
    kDict,
    kNamespace,
    kCallable,
    kLoop,
  };

  // An undefined value; `hint` is the text an error about its use carries.
  Value();
  static Value Undefined(std::string hint);
  static Value None();
  explicit Value(bool b);
  explicit Value(int i) : Value(static_cast<int64_t>(i)) {}
  explicit Value(int64_t i);
  explicit Value(double d);
  explicit Value(std::string s);
  explicit Value(std::string_view s) : Value(std::string(s)) {}
  explicit Value(const char* s) : Value(std::string(s)) {}
  static Value List(ValueList items);
  static Value Tuple(ValueList items);
  // Keys keep their first position; a repeated key takes the later value.
  static Value Dict(ValuePairs items);

  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  Type type() const { return type_; }
  bool is_undefined() const { return type_ == Type::kUndefined; }
  bool is_none() const { return type_ == Type::kNone; }
  bool is_bool() const { return type_ == Type::kBool; }
  bool is_int() const { return type_ == Type::kInt; }
  bool is_float() const { return type_ == Type::kFloat; }
  // Numbers in the host language's sense: bools count as integers.
  bool is_number() const {
    return type_ == Type::kBool || type_ == Type::kInt || type_ == Type::kFloat;
  }
  bool is_string() const { return type_ == Type::kString; }
  bool is_list() const { return type_ == Type::kList; }
  bool is_tuple() const { return type_ == Type::kTuple; }
  bool is_sequence() const {
    return type_ == Type::kList || type_ == Type::kTuple;
  }
  bool is_dict() const { return type_ == Type::kDict; }
  bool is_namespace() const { return type_ == Type::kNamespace; }
  bool is_callable() const { return type_ == Type::kCallable; }
  bool is_loop() const { return type_ == Type::kLoop; }

  bool bool_value() const { return scalar_.b; }
  int64_t int_value() const { return scalar_.i; }
  double float_value() const { return scalar_.d; }
  // Integer value of a bool or int.
  int64_t AsInt() const { return type_ == Type::kBool ? scalar_.b : scalar_.i; }
  // Numeric value of a bool, int or float.
  double AsDouble() const;

  // Valid for strings (the text) and undefined values (the hint).
  const std::string& str() const;
  // Valid for lists and tuples.
  const ValueList& list() const;
  // Valid for dicts.
  const ValuePairs& dict() const;
  // Key lookup in a dict; null when absent.
  const Value* Find(const Value& key) const;
  const Value* Find(std::string_view key) const;

  // Truth value as templates see it.
  bool IsTruthy() const;
  // Equality as templates see it (1 == 1.0 == true, deep for containers).
  // When `cost` is given, adds the work done: one per item visited and one
  // per 8 bytes of string compared.
  bool Equals(const Value& other, size_t* cost = nullptr) const;

  // How deeply lists, tuples and dicts nest inside this value (0 for
  // anything else).
  int nesting() const;

  // For the engine's own objects.
  internal::NamespaceObject* ns() const;
  const internal::CallableObject* callable() const;
  internal::LoopObject* loop() const;
  static Value FromObject(Type type, std::shared_ptr<internal::Object> object);
  const std::shared_ptr<internal::Object>& object() const { return object_; }

 private:
  Type type_ = Type::kUndefined;
  union Scalar {
    bool b;
    int64_t i;
    double d;
  } scalar_{};
  std::shared_ptr<internal::Object> object_;
};

namespace internal {

struct Object {
  virtual ~Object() = default;
};

struct StringObject : Object {
  explicit StringObject(std::string s) : text(std::move(s)) {}
  std::string text;
};

struct ListObject : Object {
  explicit ListObject(ValueList v);
  ValueList items;
  int depth = 1;
  // A groupby result: a pair whose items are also its attributes "grouper"
  // and "list".
  bool group = false;
};

struct DictObject : Object {
  // Mappings this large get a hash index over their string keys.
  static constexpr size_t kIndexFrom = 16;
  void BuildIndex();

  ValuePairs items;
  // Points into the keys of `items`, which never change once built.
  std::unordered_map<std::string_view, size_t> index;
  int depth = 1;
  const Value* Find(const Value& key) const;
  const Value* Find(std::string_view key) const;
};

// The one mutable object: a bag of attributes a template sets with
// `{% set ns.attr = ... %}`.
struct NamespaceObject : Object {
  Value* Find(std::string_view key);
  void Set(std::string_view key, Value value);
  void Clear();

  ValuePairs attrs;
  // Position of each attribute in `attrs`.
  std::unordered_map<std::string, size_t> index;
};

}  // namespace internal

}  // namespace jinja

#endif  // JINJA_VALUE_H_
