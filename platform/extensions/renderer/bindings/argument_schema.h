#ifndef EXTENSIONS_RENDERER_BINDINGS_ARGUMENT_SCHEMA_H_
#define EXTENSIONS_RENDERER_BINDINGS_ARGUMENT_SCHEMA_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/values.h"

namespace extensions {

class APITypeReferenceMap;

// The kinds of value a schema admits.
enum class ArgumentType {
  INTEGER,
  DOUBLE,
  BOOLEAN,
  STRING,
  OBJECT,
  LIST,
  BINARY,
  FUNCTION,
  ANY,
  REF,
  CHOICES,
};

// One argument as a page passed it: a value (none for null and undefined)
// or a function, which JSON cannot hold.
struct CallArgument {
  static CallArgument Function();

  CallArgument();
  explicit CallArgument(base::Value value);
  CallArgument(CallArgument&&) noexcept;
  CallArgument& operator=(CallArgument&&) noexcept;
  ~CallArgument();

  bool is_null() const { return !is_function && value.is_none(); }

  base::Value value;
  bool is_function = false;
};

// The schema of one value (a parameter, a property, an array's items, a
// type): what it admits and how to tell. Built from the schema's JSON; the
// schema compiler has checked that JSON, so a schema never fails to build.
class ArgumentSchema {
 public:
  explicit ArgumentSchema(const base::Value::Dict& schema);
  ArgumentSchema(const ArgumentSchema&) = delete;
  ArgumentSchema& operator=(const ArgumentSchema&) = delete;
  ~ArgumentSchema();

  const std::string& name() const { return name_; }
  bool optional() const { return optional_; }
  ArgumentType type() const { return type_; }

  // A cheap check of the value's kind alone, without its contents: what an
  // optional parameter is matched by.
  bool IsCorrectType(const CallArgument& argument,
                     const APITypeReferenceMap& refs) const;

  // Checks `argument` in full. On success writes the value as the browser
  // receives it to `*out` when `out` is given (a whole number for an
  // integer; only the properties the schema knows, and additional ones it
  // admits). On failure writes the reason to `*error`: the path of
  // properties and indexes and the expected type, never any part of the
  // value itself.
  bool ParseArgument(const CallArgument& argument,
                     const APITypeReferenceMap& refs,
                     base::Value* out,
                     std::string* error) const;
  bool ParseValue(const base::Value& value,
                  const APITypeReferenceMap& refs,
                  base::Value* out,
                  std::string* error) const;

  // What the value must be, in words: "integer from 1 to 256",
  // "kestrelPrivate.FetchOptions", "integer of at least 0 or boolean".
  std::string GetTypeName() const;

 private:
  bool ParseValueAtDepth(const base::Value& value,
                         const APITypeReferenceMap& refs,
                         size_t depth,
                         base::Value* out,
                         std::string* error) const;
  bool ParseObject(const base::Value::Dict& dict,
                   const APITypeReferenceMap& refs,
                   size_t depth,
                   base::Value* out,
                   std::string* error) const;
  bool ParseList(const base::Value::List& list,
                 const APITypeReferenceMap& refs,
                 size_t depth,
                 base::Value* out,
                 std::string* error) const;
  bool IsCorrectValueType(const base::Value& value,
                          const APITypeReferenceMap& refs,
                          size_t depth) const;

  std::string name_;
  bool optional_ = false;
  ArgumentType type_ = ArgumentType::ANY;
  std::optional<double> minimum_;
  std::optional<double> maximum_;
  std::vector<std::string> enum_values_;
  std::string ref_;
  // OBJECT: the known properties, and the schema of any other property.
  std::map<std::string, std::unique_ptr<ArgumentSchema>, std::less<>>
      properties_;
  std::unique_ptr<ArgumentSchema> additional_properties_;
  // LIST: the items.
  std::unique_ptr<ArgumentSchema> list_element_;
  // CHOICES: the alternatives, in order.
  std::vector<std::unique_ptr<ArgumentSchema>> choices_;
};

}  // namespace extensions

#endif  // EXTENSIONS_RENDERER_BINDINGS_ARGUMENT_SCHEMA_H_
