/*
 * Builds a tree of schemas from a JSON description and checks values against it recursively,
 * optionally producing a converted copy. There are two levels of checking: the kind check looks at
 * the outer type and lets callers choose between parameters or choices, while the parse also
 * checks bounds, enums, properties and elements. References are resolved through the type map at
 * check time, not at construction, so types may refer to themselves. A depth count passed down the
 * recursion bounds both walks.
 */
#include "extensions/renderer/bindings/argument_schema.h"

#include <cmath>
#include <limits>
#include <utility>

#include "base/strings/string_number_conversions.h"
#include "extensions/renderer/bindings/api_type_reference_map.h"

namespace extensions {

namespace {

// Each level of a value and each reference counts once. Whatever the JSON
// reader accepts stays below this; deeper values are refused, and so is a
// chain of references that never reaches a value.
constexpr size_t kMaxDepth = 512;

// Each level puts its own position before the message from below, so the finished text reads from
// the outside in: "Error at property 'a': Error at index 2: Invalid type: expected string, found
// number."
std::string PropertyError(std::string_view name, const std::string& error) {
  return "Error at property '" + std::string(name) + "': " + error;
}

std::string IndexError(size_t index, const std::string& error) {
  return "Error at index " + base::NumberToString(index) + ": " + error;
}

// Integers and doubles share one name, so 1.5 given for an integer reads "expected integer, found
// number".
const char* KindName(const base::Value& value) {
  switch (value.type()) {
    case base::Value::Type::NONE:
      return "null";
    case base::Value::Type::BOOLEAN:
      return "boolean";
    case base::Value::Type::INTEGER:
    case base::Value::Type::DOUBLE:
      return "number";
    case base::Value::Type::STRING:
      return "string";
    case base::Value::Type::BINARY:
      return "binary";
    case base::Value::Type::DICT:
      return "object";
    case base::Value::Type::LIST:
      return "array";
  }
  return "unknown";
}

// The number written as a schema bound: "256", "0.5".
std::string BoundText(double bound) {
  // The magnitude test keeps the cast within int64_t, where a larger double could overflow.
  // Fractions and large bounds are formatted as doubles.
  if (std::trunc(bound) == bound && std::fabs(bound) < 1e15) {
    return base::NumberToString(static_cast<int64_t>(bound));
  }
  return base::NumberToString(bound);
}

// A whole number in the 32-bit range: an int, or a double that holds one
// (pages pass every number as a double).
std::optional<int> AsInteger(const base::Value& value) {
  if (value.is_int()) {
    return value.GetInt();
  }
  if (!value.is_double()) {
    return std::nullopt;
  }
  double d = value.GetDouble();
  // The range must be tested before the cast, which is undefined for a double that does not fit.
  // NaN fails the first comparison and infinities fail the range. So 3.0 gives 3, while 3.5 and
  // 2147483648.0 give nothing.
  if (std::trunc(d) != d || d < std::numeric_limits<int>::min() ||
      d > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(d);
}

}  // namespace

// Marks the argument as a function and leaves `value` at its default; the checks test
// `is_function` before they look at the value.
CallArgument CallArgument::Function() {
  CallArgument argument;
  argument.is_function = true;
  return argument;
}

CallArgument::CallArgument() = default;
CallArgument::CallArgument(base::Value value) : value(std::move(value)) {}
CallArgument::CallArgument(CallArgument&&) noexcept = default;
CallArgument& CallArgument::operator=(CallArgument&&) noexcept = default;
CallArgument::~CallArgument() = default;

// Picks the type in a fixed order: "$ref", then "choices", then "type". The first two return
// early, so keys such as "enum" or "properties" beside them are not read. The name, the optional
// flag and the bounds are read before that choice and are kept for every type.
ArgumentSchema::ArgumentSchema(const base::Value::Dict& schema) {
  if (const std::string* name = schema.FindString("name")) {
    name_ = *name;
  }
  optional_ = schema.FindBool("optional").value_or(false);
  // FindDouble also accepts integers, so a bound may be written as 0 or 0.5.
  if (std::optional<double> minimum = schema.FindDouble("minimum")) {
    minimum_ = minimum;
  }
  if (std::optional<double> maximum = schema.FindDouble("maximum")) {
    maximum_ = maximum;
  }
  if (const std::string* ref = schema.FindString("$ref")) {
    type_ = ArgumentType::REF;
    ref_ = *ref;
    return;
  }
  if (const base::Value::List* choices = schema.FindList("choices")) {
    type_ = ArgumentType::CHOICES;
    for (const base::Value& choice : *choices) {
      if (const base::Value::Dict* dict = choice.GetIfDict()) {
        choices_.push_back(std::make_unique<ArgumentSchema>(*dict));
      }
    }
    return;
  }
  const std::string* type = schema.FindString("type");
  // A schema without a type accepts any value, and so does one whose type name matches none of the
  // branches below.
  std::string_view type_name = type ? std::string_view(*type) : "any";
  if (type_name == "integer") {
    type_ = ArgumentType::INTEGER;
  } else if (type_name == "number") {
    type_ = ArgumentType::DOUBLE;
  } else if (type_name == "boolean") {
    type_ = ArgumentType::BOOLEAN;
  } else if (type_name == "string") {
    type_ = ArgumentType::STRING;
    if (const base::Value::List* values = schema.FindList("enum")) {
      for (const base::Value& value : *values) {
        if (const std::string* text = value.GetIfString()) {
          enum_values_.push_back(*text);
        }
      }
    }
  } else if (type_name == "object") {
    type_ = ArgumentType::OBJECT;
    if (const base::Value::Dict* properties = schema.FindDict("properties")) {
      for (const auto [key, value] : *properties) {
        if (const base::Value::Dict* dict = value.GetIfDict()) {
          auto schema = std::make_unique<ArgumentSchema>(*dict);
          // A property is named by its key in the dictionary, which replaces a "name" given inside
          // its own schema.
          schema->name_ = key;
          properties_.emplace(key, std::move(schema));
        }
      }
    }
    // When this stays null, ParseObject refuses keys that are not listed in "properties".
    if (const base::Value::Dict* additional =
            schema.FindDict("additionalProperties")) {
      additional_properties_ = std::make_unique<ArgumentSchema>(*additional);
    }
  } else if (type_name == "array") {
    type_ = ArgumentType::LIST;
    // Without "items" the elements are unchecked and ParseList copies them as they are.
    if (const base::Value::Dict* items = schema.FindDict("items")) {
      list_element_ = std::make_unique<ArgumentSchema>(*items);
    }
  } else if (type_name == "binary") {
    type_ = ArgumentType::BINARY;
  } else if (type_name == "function") {
    type_ = ArgumentType::FUNCTION;
  } else {
    type_ = ArgumentType::ANY;
  }
}

ArgumentSchema::~ArgumentSchema() = default;

// Text for error messages. An integer with bounds 0 and 256 gives "integer from 0 to 256", a list
// of strings "string[]", and choices are joined as "string or integer".
std::string ArgumentSchema::GetTypeName() const {
  switch (type_) {
    case ArgumentType::INTEGER:
    case ArgumentType::DOUBLE: {
      std::string name = type_ == ArgumentType::INTEGER ? "integer" : "number";
      if (minimum_ && maximum_) {
        return name + " from " + BoundText(*minimum_) + " to " +
               BoundText(*maximum_);
      }
      if (minimum_) {
        return name + " of at least " + BoundText(*minimum_);
      }
      if (maximum_) {
        return name + " of at most " + BoundText(*maximum_);
      }
      return name;
    }
    case ArgumentType::BOOLEAN:
      return "boolean";
    case ArgumentType::STRING:
      return "string";
    case ArgumentType::OBJECT:
      return "object";
    case ArgumentType::LIST:
      return list_element_ ? list_element_->GetTypeName() + "[]" : "array";
    case ArgumentType::BINARY:
      return "binary";
    case ArgumentType::FUNCTION:
      return "function";
    case ArgumentType::ANY:
      return "any";
    case ArgumentType::REF:
      // Gives the id without looking it up, so naming a type that refers to itself still ends.
      return ref_;
    case ArgumentType::CHOICES: {
      std::string name;
      for (const auto& choice : choices_) {
        if (!name.empty()) {
          name += " or ";
        }
        name += choice->GetTypeName();
      }
      return name;
    }
  }
  return "any";
}

// Answers whether the argument is of the right kind, not whether it is valid: 300 is of the right
// kind for an integer of at most 256. APISignature::Match relies on this to decide whether an
// optional parameter was left out.
bool ArgumentSchema::IsCorrectType(const CallArgument& argument,
                                   const APITypeReferenceMap& refs) const {
  if (argument.is_function) {
    return type_ == ArgumentType::FUNCTION;
  }
  return IsCorrectValueType(argument.value, refs, 0);
}

bool ArgumentSchema::IsCorrectValueType(const base::Value& value,
                                        const APITypeReferenceMap& refs,
                                        size_t depth) const {
  switch (type_) {
    case ArgumentType::INTEGER:
      return AsInteger(value).has_value();
    case ArgumentType::DOUBLE:
      return value.is_int() || value.is_double();
    case ArgumentType::BOOLEAN:
      return value.is_bool();
    case ArgumentType::STRING:
      return value.is_string();
    case ArgumentType::OBJECT:
      return value.is_dict();
    case ArgumentType::LIST:
      return value.is_list();
    case ArgumentType::BINARY:
      return value.is_blob();
    case ArgumentType::FUNCTION:
      return false;
    case ArgumentType::ANY:
      return true;
    // A type that cannot be found matches nothing. The depth limit ends references that lead back
    // to themselves, since following one does not go deeper into the value.
    case ArgumentType::REF: {
      const ArgumentSchema* schema = refs.GetSchema(ref_);
      return schema && depth < kMaxDepth &&
             schema->IsCorrectValueType(value, refs, depth + 1);
    }
    case ArgumentType::CHOICES:
      for (const auto& choice : choices_) {
        if (depth < kMaxDepth &&
            choice->IsCorrectValueType(value, refs, depth + 1)) {
          return true;
        }
      }
      return false;
  }
  return false;
}

// A function has no JSON form, so success leaves `*out` untouched. A null `out` asks for the check
// alone.
bool ArgumentSchema::ParseArgument(const CallArgument& argument,
                                   const APITypeReferenceMap& refs,
                                   base::Value* out,
                                   std::string* error) const {
  if (argument.is_function) {
    if (type_ == ArgumentType::FUNCTION) {
      return true;
    }
    *error = "Invalid type: expected " + GetTypeName() + ", found function.";
    return false;
  }
  return ParseValueAtDepth(argument.value, refs, 0, out, error);
}

bool ArgumentSchema::ParseValue(const base::Value& value,
                                const APITypeReferenceMap& refs,
                                base::Value* out,
                                std::string* error) const {
  return ParseValueAtDepth(value, refs, 0, out, error);
}

// The recursive core. `*out` is written only once the value has passed, and `*error` is set on
// failure. Properties, elements, references and choices each go down with depth + 1, which this
// first test limits.
bool ArgumentSchema::ParseValueAtDepth(const base::Value& value,
                                       const APITypeReferenceMap& refs,
                                       size_t depth,
                                       base::Value* out,
                                       std::string* error) const {
  if (depth > kMaxDepth) {
    *error = "Value nests too deeply.";
    return false;
  }
  auto invalid_type = [&]() {
    *error = "Invalid type: expected " + GetTypeName() + ", found " +
             KindName(value) + ".";
    return false;
  };
  // Both bounds are inclusive: with a maximum of 256, 256 passes and 257 fails. A bound that is
  // absent does not restrict.
  auto check_bounds = [&](double number) {
    if (minimum_ && number < *minimum_) {
      *error = "Value must be at least " + BoundText(*minimum_) + ".";
      return false;
    }
    if (maximum_ && number > *maximum_) {
      *error = "Value must be at most " + BoundText(*maximum_) + ".";
      return false;
    }
    return true;
  };

  switch (type_) {
    case ArgumentType::INTEGER: {
      std::optional<int> number = AsInteger(value);
      if (!number) {
        return invalid_type();
      }
      if (!check_bounds(*number)) {
        return false;
      }
      // The result is stored as an int even when the page passed a double, so 3.0 becomes 3.
      if (out) {
        *out = base::Value(*number);
      }
      return true;
    }
    case ArgumentType::DOUBLE: {
      if (!value.is_int() && !value.is_double()) {
        return invalid_type();
      }
      // GetDouble also converts an int value, so both forms meet the same bounds. The copy below
      // keeps the form that was given.
      if (!check_bounds(value.GetDouble())) {
        return false;
      }
      if (out) {
        *out = value.Clone();
      }
      return true;
    }
    case ArgumentType::BOOLEAN:
    case ArgumentType::BINARY:
      if (!IsCorrectValueType(value, refs, depth)) {
        return invalid_type();
      }
      if (out) {
        *out = value.Clone();
      }
      return true;
    case ArgumentType::STRING: {
      if (!value.is_string()) {
        return invalid_type();
      }
      // An empty list means that the schema restricts nothing and any string passes.
      if (!enum_values_.empty()) {
        bool found = false;
        for (const std::string& allowed : enum_values_) {
          found = found || allowed == value.GetString();
        }
        if (!found) {
          std::string list;
          for (const std::string& allowed : enum_values_) {
            list += (list.empty() ? "" : ", ") + allowed;
          }
          *error = "Value must be one of " + list + ".";
          return false;
        }
      }
      if (out) {
        *out = value.Clone();
      }
      return true;
    }
    case ArgumentType::OBJECT:
      if (!value.is_dict()) {
        return invalid_type();
      }
      return ParseObject(value.GetDict(), refs, depth, out, error);
    case ArgumentType::LIST:
      if (!value.is_list()) {
        return invalid_type();
      }
      return ParseList(value.GetList(), refs, depth, out, error);
    case ArgumentType::FUNCTION:
      // Real functions are handled in ParseArgument before this point, so a plain value here is of
      // the wrong kind.
      return invalid_type();
    case ArgumentType::ANY:
      if (out) {
        *out = value.Clone();
      }
      return true;
    case ArgumentType::REF: {
      const ArgumentSchema* schema = refs.GetSchema(ref_);
      if (!schema) {
        *error = "Unknown type " + ref_ + ".";
        return false;
      }
      // A value of another kind is named by the reference.
      if (!schema->IsCorrectValueType(value, refs, depth + 1)) {
        return invalid_type();
      }
      // Errors from here on come from the referenced type, such as a missing property or a number
      // out of bounds.
      return schema->ParseValueAtDepth(value, refs, depth + 1, out, error);
    }
    case ArgumentType::CHOICES: {
      for (const auto& choice : choices_) {
        std::string choice_error;
        // The first choice that accepts the whole value wins, so order matters: with integer
        // before number, 3.0 is stored as the int 3, and 3.5 goes on to number. A choice of the
        // right kind may still fail on its contents; the next is then tried. Sharing `out` between
        // attempts works because a failed one does not write to it.
        if (choice->IsCorrectValueType(value, refs, depth) &&
            choice->ParseValueAtDepth(value, refs, depth + 1, out,
                                      &choice_error)) {
          return true;
        }
      }
      *error =
          "Value did not match any choice: expected " + GetTypeName() + ".";
      return false;
    }
  }
  return invalid_type();
}

// Works in two passes: the declared properties first, then the keys that are left. A missing
// required property is therefore reported before an unexpected one: where "url" is required,
// {"uri": "x"} fails for the missing 'url'.
bool ArgumentSchema::ParseObject(const base::Value::Dict& dict,
                                 const APITypeReferenceMap& refs,
                                 size_t depth,
                                 base::Value* out,
                                 std::string* error) const {
  base::Value::Dict result;
  for (const auto& [name, schema] : properties_) {
    const base::Value* property = dict.Find(name);
    // A null property is one left out.
    if (!property || property->is_none()) {
      if (!schema->optional()) {
        *error = "Missing required property '" + name + "': expected " +
                 schema->GetTypeName() + ".";
        return false;
      }
      // The property does not appear in the result, so {"a": null} with an optional "a" becomes
      // {}.
      continue;
    }
    base::Value parsed;
    std::string property_error;
    // The output is requested only when the caller wants one, so a pure check builds no copies on
    // the way down.
    if (!schema->ParseValueAtDepth(*property, refs, depth + 1,
                                   out ? &parsed : nullptr, &property_error)) {
      *error = PropertyError(name, property_error);
      return false;
    }
    if (out) {
      result.Set(name, std::move(parsed));
    }
  }
  for (const auto [key, property] : dict) {
    // Handled in the first pass, including those that were null, so they are not reported as
    // unexpected.
    if (properties_.contains(key)) {
      continue;
    }
    if (!additional_properties_) {
      *error = "Unexpected property: '" + key + "'.";
      return false;
    }
    base::Value parsed;
    std::string property_error;
    // Unlike a declared property, a null here is not treated as left out; it must pass the schema
    // for additional properties.
    if (!additional_properties_->ParseValueAtDepth(property, refs, depth + 1,
                                                   out ? &parsed : nullptr,
                                                   &property_error)) {
      *error = PropertyError(key, property_error);
      return false;
    }
    if (out) {
      result.Set(key, std::move(parsed));
    }
  }
  if (out) {
    *out = base::Value(std::move(result));
  }
  return true;
}

// Stops at the first element that fails and names its index. A null element is checked like the
// others, so a null in a list of strings is an error. An empty list passes.
bool ArgumentSchema::ParseList(const base::Value::List& list,
                               const APITypeReferenceMap& refs,
                               size_t depth,
                               base::Value* out,
                               std::string* error) const {
  base::Value::List result;
  for (size_t i = 0; i < list.size(); ++i) {
    base::Value parsed;
    std::string item_error;
    if (list_element_ &&
        !list_element_->ParseValueAtDepth(
            list[i], refs, depth + 1, out ? &parsed : nullptr, &item_error)) {
      *error = IndexError(i, item_error);
      return false;
    }
    if (out) {
      // Without an element schema nothing has filled `parsed`, so the element itself is copied.
      result.Append(list_element_ ? std::move(parsed) : list[i].Clone());
    }
  }
  if (out) {
    *out = base::Value(std::move(result));
  }
  return true;
}

}  // namespace extensions
