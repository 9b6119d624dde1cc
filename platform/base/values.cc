/*
 * Implements a tree of JSON-shaped values: a Value holds one alternative of a std::variant, a Dict
 * wraps a sorted std::map and a List wraps a std::vector. Typed lookups in a Dict find the key
 * first and leave the type test to the GetIf*() accessors, while the Get*() accessors turn a
 * failed test into a CHECK. Setters for plain types wrap their argument in a Value and pass it to
 * the one Set() that touches the map. Copying is explicit: the three Clone() methods call each
 * other down the tree. Pointers and references returned by accessors point into the tree and do
 * not keep it alive.
 */
#include "base/values.h"

#include <cmath>
#include <utility>

#include "base/check.h"

namespace base {

// Value::Dict ---------------------------------------------------------------

Value::Dict::Dict() = default;
Value::Dict::Dict(Dict&&) noexcept = default;
Value::Dict& Value::Dict::operator=(Dict&&) noexcept = default;
Value::Dict::~Dict() = default;

bool Value::Dict::empty() const {
  return storage_.empty();
}

size_t Value::Dict::size() const {
  return storage_.size();
}

Value::Dict::iterator Value::Dict::begin() {
  return iterator(storage_.begin());
}

Value::Dict::iterator Value::Dict::end() {
  return iterator(storage_.end());
}

Value::Dict::const_iterator Value::Dict::begin() const {
  return const_iterator(storage_.begin());
}

Value::Dict::const_iterator Value::Dict::end() const {
  return const_iterator(storage_.end());
}

Value::Dict::const_iterator Value::Dict::cbegin() const {
  return begin();
}

Value::Dict::const_iterator Value::Dict::cend() const {
  return end();
}

// The map's std::less<> comparator accepts a string_view, so lookups build no temporary
// std::string.
bool Value::Dict::contains(std::string_view key) const {
  return storage_.find(key) != storage_.end();
}

// Map nodes do not move, so the pointer survives insertions and removals of other keys.
Value* Value::Dict::Find(std::string_view key) {
  auto it = storage_.find(key);
  return it == storage_.end() ? nullptr : &it->second;
}

const Value* Value::Dict::Find(std::string_view key) const {
  auto it = storage_.find(key);
  return it == storage_.end() ? nullptr : &it->second;
}

// A missing key and a value of another type look the same here; Find() tells them apart.
std::optional<bool> Value::Dict::FindBool(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfBool() : std::nullopt;
}

std::optional<int> Value::Dict::FindInt(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfInt() : std::nullopt;
}

// Conversion goes one way only: a stored int 3 is found here as 3.0, but FindInt() does not find a
// stored 3.0.
std::optional<double> Value::Dict::FindDouble(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfDouble() : std::nullopt;
}

// Points at the string inside the stored Value. Setting the key to another type destroys that
// string, even though the Value stays at its address.
const std::string* Value::Dict::FindString(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfString() : nullptr;
}

std::string* Value::Dict::FindString(std::string_view key) {
  Value* v = Find(key);
  return v ? v->GetIfString() : nullptr;
}

const Value::Dict* Value::Dict::FindDict(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfDict() : nullptr;
}

Value::Dict* Value::Dict::FindDict(std::string_view key) {
  Value* v = Find(key);
  return v ? v->GetIfDict() : nullptr;
}

const Value::List* Value::Dict::FindList(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfList() : nullptr;
}

Value::List* Value::Dict::FindList(std::string_view key) {
  Value* v = Find(key);
  return v ? v->GetIfList() : nullptr;
}

Value* Value::Dict::Set(std::string_view key, Value&& value) {
  auto it = storage_.find(key);
  if (it != storage_.end()) {
    // Assigning in place keeps earlier Value pointers for this key valid; they now see the new
    // value.
    it->second = std::move(value);
    return &it->second;
  }
  // The failed search left `it` at end(). As a hint it affects only speed: a key that sorts
  // earlier still lands in its proper place. The key is copied into a string only on this path.
  return &storage_.emplace_hint(it, std::string(key), std::move(value))->second;
}

Value* Value::Dict::Set(std::string_view key, bool value) {
  return Set(key, Value(value));
}

Value* Value::Dict::Set(std::string_view key, int value) {
  return Set(key, Value(value));
}

Value* Value::Dict::Set(std::string_view key, double value) {
  return Set(key, Value(value));
}

// String literals need this overload. Without it they would pick the deleted const void* one,
// since a pointer conversion ranks ahead of building a string_view.
Value* Value::Dict::Set(std::string_view key, const char* value) {
  return Set(key, Value(value));
}

Value* Value::Dict::Set(std::string_view key, std::string_view value) {
  return Set(key, Value(value));
}

Value* Value::Dict::Set(std::string_view key, std::string&& value) {
  return Set(key, Value(std::move(value)));
}

Value* Value::Dict::Set(std::string_view key, Dict&& value) {
  return Set(key, Value(std::move(value)));
}

Value* Value::Dict::Set(std::string_view key, List&& value) {
  return Set(key, Value(std::move(value)));
}

bool Value::Dict::Remove(std::string_view key) {
  auto it = storage_.find(key);
  if (it == storage_.end()) {
    return false;
  }
  // Erasing by iterator does not read `key` again, so it may be a view of the stored key itself.
  storage_.erase(it);
  return true;
}

std::optional<Value> Value::Dict::Extract(std::string_view key) {
  auto it = storage_.find(key);
  if (it == storage_.end()) {
    return std::nullopt;
  }
  // Moved out before the erase, which destroys the node and the Value in it.
  std::optional<Value> result(std::move(it->second));
  storage_.erase(it);
  return result;
}

Value::Dict Value::Dict::Clone() const {
  Dict copy;
  for (const auto& [key, value] : storage_) {
    // Entries arrive in ascending order, so each belongs at the end and the hint saves a search.
    copy.storage_.emplace_hint(copy.storage_.end(), key, value.Clone());
  }
  return copy;
}

void Value::Dict::clear() {
  storage_.clear();
}

// Both maps are sorted the same way, so comparing entry by entry ignores the order of insertion.
bool operator==(const Value::Dict& a, const Value::Dict& b) {
  return a.storage_ == b.storage_;
}

// Value::List ---------------------------------------------------------------

Value::List::List() = default;
Value::List::List(List&&) noexcept = default;
Value::List& Value::List::operator=(List&&) noexcept = default;
Value::List::~List() = default;

bool Value::List::empty() const {
  return storage_.empty();
}

size_t Value::List::size() const {
  return storage_.size();
}

Value::List::iterator Value::List::begin() {
  return storage_.begin();
}

Value::List::iterator Value::List::end() {
  return storage_.end();
}

Value::List::const_iterator Value::List::begin() const {
  return storage_.begin();
}

Value::List::const_iterator Value::List::end() const {
  return storage_.end();
}

Value::List::const_iterator Value::List::cbegin() const {
  return storage_.cbegin();
}

Value::List::const_iterator Value::List::cend() const {
  return storage_.cend();
}

Value& Value::List::operator[](size_t index) {
  // The index is unsigned, so one check covers both ends: with three elements 0 to 2 pass, and a
  // -1 converted to size_t is far too large.
  CHECK(index < storage_.size());
  return storage_[index];
}

const Value& Value::List::operator[](size_t index) const {
  CHECK(index < storage_.size());
  return storage_[index];
}

Value& Value::List::front() {
  // On an empty vector front() is undefined behaviour; the check makes it a definite stop.
  CHECK(!storage_.empty());
  return storage_.front();
}

const Value& Value::List::front() const {
  CHECK(!storage_.empty());
  return storage_.front();
}

Value& Value::List::back() {
  CHECK(!storage_.empty());
  return storage_.back();
}

const Value& Value::List::back() const {
  CHECK(!storage_.empty());
  return storage_.back();
}

// Growing the vector may move its elements, so references, pointers and iterators into the list
// must not be kept across an Append, unlike Value pointers into a Dict.
void Value::List::Append(Value&& value) {
  storage_.push_back(std::move(value));
}

void Value::List::Append(bool value) {
  // emplace_back calls the explicit Value constructor directly; push_back could not convert a bare
  // bool.
  storage_.emplace_back(value);
}

void Value::List::Append(int value) {
  storage_.emplace_back(value);
}

void Value::List::Append(double value) {
  storage_.emplace_back(value);
}

void Value::List::Append(const char* value) {
  storage_.emplace_back(value);
}

void Value::List::Append(std::string_view value) {
  storage_.emplace_back(value);
}

void Value::List::Append(std::string&& value) {
  storage_.emplace_back(std::move(value));
}

void Value::List::Append(Dict&& value) {
  storage_.emplace_back(std::move(value));
}

void Value::List::Append(List&& value) {
  storage_.emplace_back(std::move(value));
}

Value::List Value::List::Clone() const {
  List copy;
  // The final size is known, so one allocation is enough.
  copy.storage_.reserve(storage_.size());
  for (const Value& value : storage_) {
    copy.storage_.push_back(value.Clone());
  }
  return copy;
}

void Value::List::clear() {
  storage_.clear();
}

// Order counts: [1, 2] and [2, 1] differ.
bool operator==(const Value::List& a, const Value::List& b) {
  return a.storage_ == b.storage_;
}

// Value ---------------------------------------------------------------------

Value::Value() = default;
// Naming the alternative, here and below, leaves no choice to the variant's conversion rules.
Value::Value(bool value) : data_(std::in_place_type<bool>, value) {}
Value::Value(int value) : data_(std::in_place_type<int>, value) {}
// JSON has no NaN or infinity: such a number is kept as 0, without stopping.
// Not logged: kestrel-mcp links the values but not the logging.
Value::Value(double value)
    : data_(std::in_place_type<double>, std::isfinite(value) ? value : 0.0) {}
// The null test is needed because building a std::string from a null pointer is undefined
// behaviour.
Value::Value(const char* value)
    : data_(std::in_place_type<std::string>, value ? value : "") {}
// Copies the characters, so the viewed buffer need not outlive the Value.
Value::Value(std::string_view value)
    : data_(std::in_place_type<std::string>, value) {}
Value::Value(std::string&& value) noexcept
    : data_(std::in_place_type<std::string>, std::move(value)) {}
Value::Value(BlobStorage&& value) noexcept
    : data_(std::in_place_type<BlobStorage>, std::move(value)) {}
Value::Value(Dict&& value) noexcept
    : data_(std::in_place_type<Dict>, std::move(value)) {}
Value::Value(List&& value) noexcept
    : data_(std::in_place_type<List>, std::move(value)) {}

Value::Value(Type type) {
  switch (type) {
    case Type::NONE:
      // data_ already starts out as std::monostate, its first alternative.
      break;
    case Type::BOOLEAN:
      data_.emplace<bool>(false);
      break;
    case Type::INTEGER:
      data_.emplace<int>(0);
      break;
    case Type::DOUBLE:
      data_.emplace<double>(0.0);
      break;
    case Type::STRING:
      data_.emplace<std::string>();
      break;
    case Type::BINARY:
      data_.emplace<BlobStorage>();
      break;
    case Type::DICT:
      data_.emplace<Dict>();
      break;
    case Type::LIST:
      data_.emplace<List>();
      break;
  }
}

// A moved-from Value keeps its type, not NONE: the variant's index stays, and only the contents
// are moved away.
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

Value Value::Clone() const {
  switch (type()) {
    case Type::NONE:
      return Value();
    case Type::BOOLEAN:
      return Value(std::get<bool>(data_));
    case Type::INTEGER:
      return Value(std::get<int>(data_));
    case Type::DOUBLE:
      return Value(std::get<double>(data_));
    case Type::STRING:
      return Value(std::string_view(std::get<std::string>(data_)));
    case Type::BINARY:
      // The explicit copy makes the temporary that the BlobStorage&& constructor takes.
      return Value(BlobStorage(std::get<BlobStorage>(data_)));
    case Type::DICT:
      // Recurses into the children, so stack use grows with the depth of nesting.
      return Value(std::get<Dict>(data_).Clone());
    case Type::LIST:
      return Value(std::get<List>(data_).Clone());
  }
  // The cases above cover the whole enum and return, so only a tag outside it could get here.
  NOTREACHED();
}

// BINARY, for example, is 5 and BlobStorage sits at index 5. Adding or moving an alternative means
// changing both lists alike, or the types get mixed up.
Value::Type Value::type() const {
  // The alternatives of data_ are listed in the order of Type.
  return static_cast<Type>(data_.index());
}

// A stored false comes back as an optional that is set, so testing the optional itself does not
// test the value.
std::optional<bool> Value::GetIfBool() const {
  if (const bool* b = std::get_if<bool>(&data_)) {
    return *b;
  }
  return std::nullopt;
}

std::optional<int> Value::GetIfInt() const {
  if (const int* i = std::get_if<int>(&data_)) {
    return *i;
  }
  return std::nullopt;
}

std::optional<double> Value::GetIfDouble() const {
  if (const double* d = std::get_if<double>(&data_)) {
    return *d;
  }
  // Only the result is converted; the stored value stays an int and type() still says INTEGER.
  if (const int* i = std::get_if<int>(&data_)) {
    return static_cast<double>(*i);
  }
  return std::nullopt;
}

const std::string* Value::GetIfString() const {
  return std::get_if<std::string>(&data_);
}

std::string* Value::GetIfString() {
  return std::get_if<std::string>(&data_);
}

const Value::BlobStorage* Value::GetIfBlob() const {
  return std::get_if<BlobStorage>(&data_);
}

const Value::Dict* Value::GetIfDict() const {
  return std::get_if<Dict>(&data_);
}

Value::Dict* Value::GetIfDict() {
  return std::get_if<Dict>(&data_);
}

const Value::List* Value::GetIfList() const {
  return std::get_if<List>(&data_);
}

Value::List* Value::GetIfList() {
  return std::get_if<List>(&data_);
}

// No conversion takes place: an int 1 is not a bool and stops the process.
bool Value::GetBool() const {
  const bool* b = std::get_if<bool>(&data_);
  CHECK(b);
  return *b;
}

int Value::GetInt() const {
  const int* i = std::get_if<int>(&data_);
  CHECK(i);
  return *i;
}

double Value::GetDouble() const {
  // Going through GetIfDouble() is what lets an int pass the check below.
  std::optional<double> d = GetIfDouble();
  CHECK(d.has_value());
  return *d;
}

// The reference lives only as long as this Value holds the string; TakeString() is the way to get
// it out of a temporary.
const std::string& Value::GetString() const {
  const std::string* s = GetIfString();
  CHECK(s);
  return *s;
}

std::string& Value::GetString() {
  std::string* s = GetIfString();
  CHECK(s);
  return *s;
}

const Value::Dict& Value::GetDict() const {
  const Dict* d = GetIfDict();
  CHECK(d);
  return *d;
}

Value::Dict& Value::GetDict() {
  Dict* d = GetIfDict();
  CHECK(d);
  return *d;
}

const Value::BlobStorage& Value::GetBlob() const {
  const BlobStorage* b = GetIfBlob();
  CHECK(b);
  return *b;
}

const Value::List& Value::GetList() const {
  const List* l = GetIfList();
  CHECK(l);
  return *l;
}

Value::List& Value::GetList() {
  List* l = GetIfList();
  CHECK(l);
  return *l;
}

// Callable only on an rvalue, as in std::move(value).TakeString(). The exchange leaves a definite
// empty string, where a bare move would leave unspecified contents.
std::string Value::TakeString() && {
  return std::exchange(GetString(), std::string());
}

Value::Dict Value::TakeDict() && {
  // GetDict() checks the type before anything is moved.
  return std::exchange(GetDict(), Dict());
}

Value::List Value::TakeList() && {
  return std::exchange(GetList(), List());
}

// The variants compare their index first and then the contents, recursing through Dict and List.
// The constructor keeps NaN out, so a Clone() compares equal to its source.
bool operator==(const Value& a, const Value& b) {
  return a.data_ == b.data_;
}

}  // namespace base
