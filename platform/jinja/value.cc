/*
 * Builds, reads and compares template values. A value is a type tag with either an inline scalar
 * or a shared heap object, and the accessors pick the cast from the tag, so the two must agree.
 * Dict construction, lookup and equality all rest on DictObject::Find, which scans small dicts and
 * uses a hash index for string keys in larger ones. Nesting depth is stored while a container is
 * built, so reading it later needs no walk.
 */
#include "jinja/value.h"

#include <algorithm>
#include <cstdint>

#include "jinja/interpreter.h"

namespace jinja {

namespace {

// Accessors return references, so a value of the wrong type needs something lasting to refer to.
// The object is never deleted, which keeps the reference good even during static destruction.
const std::string& EmptyString() {
  static const std::string* empty = new std::string();
  return *empty;
}

const ValueList& EmptyList() {
  static const ValueList* empty = new ValueList();
  return *empty;
}

const ValuePairs& EmptyPairs() {
  static const ValuePairs* empty = new ValuePairs();
  return *empty;
}

}  // namespace

Value::Value() = default;
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

// An empty hint allocates nothing; str() then falls back to the shared empty string.
Value Value::Undefined(std::string hint) {
  Value v;
  if (!hint.empty())
    v.object_ = std::make_shared<internal::StringObject>(std::move(hint));
  return v;
}

Value Value::None() {
  Value v;
  v.type_ = Type::kNone;
  return v;
}

Value::Value(bool b) : type_(Type::kBool) {
  scalar_.b = b;
}

Value::Value(int64_t i) : type_(Type::kInt) {
  scalar_.i = i;
}

Value::Value(double d) : type_(Type::kFloat) {
  scalar_.d = d;
}

Value::Value(std::string s)
    : type_(Type::kString),
      object_(std::make_shared<internal::StringObject>(std::move(s))) {}

Value Value::List(ValueList items) {
  return FromObject(Type::kList,
                    std::make_shared<internal::ListObject>(std::move(items)));
}

// Shares ListObject with lists, so the tag alone tells them apart, and a tuple never equals a list
// with the same items.
Value Value::Tuple(ValueList items) {
  return FromObject(Type::kTuple,
                    std::make_shared<internal::ListObject>(std::move(items)));
}

Value Value::Dict(ValuePairs items) {
  auto dict = std::make_shared<internal::DictObject>();
  dict->items.reserve(items.size());
  for (auto& [key, value] : items) {
    // Until the index exists the lookup is linear, which is fine for the
    // handful of keys it covers.
    Value* existing = const_cast<Value*>(dict->Find(key));
    if (existing) {
      *existing = std::move(value);
      continue;
    }
    // Must run before the moves below: a moved-from container has no object left for nesting() to
    // read. A scalar key with the value [1] gives 1 + max(0, 1) = 2.
    dict->depth =
        std::max(dict->depth, 1 + std::max(key.nesting(), value.nesting()));
    dict->items.emplace_back(std::move(key), std::move(value));
    // The index keeps a view of the key's text, so it must come from the stored key; `key` has
    // just been moved from. The text sits in a shared heap object, so the view survives `items`
    // moving its elements.
    const Value& stored_key = dict->items.back().first;
    if (!dict->index.empty() && stored_key.is_string()) {
      // Find has already ruled out a real entry, but the sentinel from BuildIndex may sit under
      // the empty string. Assigning replaces it, where a plain emplace would leave the new key
      // unfindable.
      dict->index.insert_or_assign(std::string_view(stored_key.str()),
                                   dict->items.size() - 1);
    } else if (dict->items.size() == internal::DictObject::kIndexFrom) {
      dict->BuildIndex();
    }
  }
  return FromObject(Type::kDict, std::move(dict));
}

// `type` must match the object's real class, because the accessors use unchecked static casts.
Value Value::FromObject(Type type, std::shared_ptr<internal::Object> object) {
  Value v;
  v.type_ = type;
  v.object_ = std::move(object);
  return v;
}

int Value::nesting() const {
  switch (type_) {
    case Type::kList:
    case Type::kTuple:
      return static_cast<const internal::ListObject*>(object_.get())->depth;
    case Type::kDict:
      return static_cast<const internal::DictObject*>(object_.get())->depth;
    default:
      return 0;
  }
}

double Value::AsDouble() const {
  switch (type_) {
    case Type::kBool:
      return scalar_.b ? 1.0 : 0.0;
    case Type::kInt:
      return static_cast<double>(scalar_.i);
    case Type::kFloat:
      return scalar_.d;
    default:
      return 0.0;
  }
}

const std::string& Value::str() const {
  if ((type_ == Type::kString || type_ == Type::kUndefined) && object_)
    return static_cast<const internal::StringObject*>(object_.get())->text;
  return EmptyString();
}

const ValueList& Value::list() const {
  if ((type_ == Type::kList || type_ == Type::kTuple) && object_)
    return static_cast<const internal::ListObject*>(object_.get())->items;
  return EmptyList();
}

const ValuePairs& Value::dict() const {
  if (type_ == Type::kDict && object_)
    return static_cast<const internal::DictObject*>(object_.get())->items;
  return EmptyPairs();
}

const Value* Value::Find(const Value& key) const {
  if (type_ != Type::kDict || !object_)
    return nullptr;
  return static_cast<const internal::DictObject*>(object_.get())->Find(key);
}

const Value* Value::Find(std::string_view key) const {
  if (type_ != Type::kDict || !object_)
    return nullptr;
  return static_cast<const internal::DictObject*>(object_.get())->Find(key);
}

// Hands out a mutable pointer from a const value: copies share the namespace, so a change made
// through one shows in all of them.
internal::NamespaceObject* Value::ns() const {
  return type_ == Type::kNamespace
             ? static_cast<internal::NamespaceObject*>(object_.get())
             : nullptr;
}

const internal::CallableObject* Value::callable() const {
  return type_ == Type::kCallable
             ? static_cast<const internal::CallableObject*>(object_.get())
             : nullptr;
}

internal::LoopObject* Value::loop() const {
  return type_ == Type::kLoop
             ? static_cast<internal::LoopObject*>(object_.get())
             : nullptr;
}

bool Value::IsTruthy() const {
  switch (type_) {
    case Type::kUndefined:
    case Type::kNone:
      return false;
    case Type::kBool:
      return scalar_.b;
    case Type::kInt:
      return scalar_.i != 0;
    // NaN differs from 0.0 and so is true; -0.0 is false.
    case Type::kFloat:
      return scalar_.d != 0.0;
    case Type::kString:
      return !str().empty();
    case Type::kList:
    case Type::kTuple:
      return !list().empty();
    case Type::kDict:
      return !dict().empty();
    case Type::kNamespace:
    case Type::kCallable:
    case Type::kLoop:
      return true;
  }
  return false;
}

bool Value::Equals(const Value& other, size_t* cost) const {
  // Charged before any early return, so even a type mismatch costs one.
  if (cost)
    *cost += 1;
  if (is_number() && other.is_number()) {
    // Integers are compared as integers because a double cannot hold them all: 9007199254740993
    // would round to 9007199254740992 and seem equal to it.
    if (type_ != Type::kFloat && other.type_ != Type::kFloat)
      return AsInt() == other.AsInt();
    return AsDouble() == other.AsDouble();
  }
  if (type_ != other.type_)
    return false;
  // Besides saving a deep walk, this is the only way two namespaces, callables or loops are equal,
  // as the switch rejects them. It also makes a list holding NaN equal to itself, though NaN alone
  // is not.
  if (object_ && object_ == other.object_)
    return true;
  switch (type_) {
    // Hints are ignored, so any two undefined values are equal.
    case Type::kUndefined:
    case Type::kNone:
      return true;
    case Type::kString:
      // Strings of 20 and 100 bytes add 20 / 8 = 2.
      if (cost)
        *cost += std::min(str().size(), other.str().size()) / 8;
      return str() == other.str();
    case Type::kList:
    case Type::kTuple: {
      const ValueList& a = list();
      const ValueList& b = other.list();
      if (a.size() != b.size())
        return false;
      for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i].Equals(b[i], cost))
          return false;
      }
      return true;
    }
    case Type::kDict: {
      const ValuePairs& a = dict();
      if (a.size() != other.dict().size())
        return false;
      for (const auto& [key, value] : a) {
        // A key that is not a string is found by a scan that does not count its own work, so the
        // whole dict size is charged up front.
        if (cost && !key.is_string())
          *cost += a.size();
        // With equal sizes, looking up one side's keys in the other is enough, and the order of
        // entries does not matter.
        const Value* found = other.Find(key);
        if (!found || !found->Equals(value, cost))
          return false;
      }
      return true;
    }
    default:
      return false;
  }
}

namespace internal {

// An empty list has depth 1, and [[1]] has 1 + 1 = 2.
ListObject::ListObject(ValueList v) : items(std::move(v)) {
  for (const Value& item : items)
    depth = std::max(depth, 1 + item.nesting());
}

// Other keys go through Equals, so 1, 1.0 and true name the same entry: a dict built from 1: "a",
// true: "b" holds the single pair 1: "b".
const Value* DictObject::Find(const Value& key) const {
  if (key.is_string())
    return Find(std::string_view(key.str()));
  for (const auto& item : items) {
    if (item.first.Equals(key))
      return &item.second;
  }
  return nullptr;
}

void DictObject::BuildIndex() {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].first.is_string())
      index.emplace(std::string_view(items[i].first.str()), i);
  }
  // An index that is empty would look unbuilt; a sentinel keeps it apart.
  if (index.empty())
    index.emplace(std::string_view(), SIZE_MAX);
}

const Value* DictObject::Find(std::string_view key) const {
  if (!index.empty()) {
    auto it = index.find(key);
    // Looking up the empty string can hit the sentinel, whose position must not be used on
    // `items`.
    if (it == index.end() || it->second == SIZE_MAX)
      return nullptr;
    return &items[it->second].second;
  }
  for (const auto& item : items) {
    if (item.first.is_string() && item.first.str() == key)
      return &item.second;
  }
  return nullptr;
}

// The pointer lasts only until Set adds an attribute, which may reallocate `attrs`.
Value* NamespaceObject::Find(std::string_view key) {
  auto it = index.find(std::string(key));
  return it == index.end() ? nullptr : &attrs[it->second].second;
}

void NamespaceObject::Set(std::string_view key, Value value) {
  if (Value* existing = Find(key)) {
    *existing = std::move(value);
    return;
  }
  // The size is read before the append, so it is the position the new attribute will take. An
  // existing attribute was overwritten in place above and keeps its position.
  index.emplace(std::string(key), attrs.size());
  attrs.emplace_back(Value(std::string(key)), std::move(value));
}

void NamespaceObject::Clear() {
  // Moved out first: destroying the values may reach this namespace again.
  ValuePairs old = std::move(attrs);
  // `old` is destroyed at the closing brace, after both members are empty, so a nested call finds
  // no attributes.
  attrs.clear();
  index.clear();
}

}  // namespace internal

}  // namespace jinja
